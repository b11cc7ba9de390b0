#include "engine/PdfWriter.h"

#include "core/AppError.h"
#include "core/WinAnsi.h"
#include "engine/FontLocator.h"
#include "engine/PdfContent.h"
#include "engine/PdfFont.h"
#include "engine/PdfImage.h"
#include "engine/PdfOutput.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <vector>

namespace zelvan::engine {

namespace {

// In the Windows-1252 form of a deferred text, the page count's place: a code no character maps to.
constexpr char pageCountCode = '\x01';

// A text string of the info dictionary: UTF-16 with its byte order mark, which every reader understands.
QByteArray textString(const QString& text) {
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode() | 0x10000, 16).right(4).toUpper();
    return hex + '>';
}

QByteArray pdfDate(const QDateTime& time) {
    const int offset = time.offsetFromUtc() / 60;
    const QByteArray zone = offset == 0
                                ? QByteArray("Z")
                                : (offset < 0 ? "-" : "+") +
                                      QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') + '\'' +
                                      QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + '\'';
    return "(D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone + ')';
}

QByteArray box(double width, double height) {
    return "[0 0 " + QByteArray::number(width, 'f', 3) + ' ' + QByteArray::number(height, 'f', 3) + ']';
}

// What a deferred text needs at the end, kept small: there is one on every page.
struct DeferredText {
    double anchorX; // the box's left edge, centre or right edge, by the alignment
    double baselineY;
    double size;
    double pageWidth, pageHeight;
    int form;
    PdfFontId font;
    Qt::Alignment alignment;
    quint32 codesEnd; // its codes in deferredCodes run from the end of the previous text's to here
};

} // namespace

class PdfWriter::Private {
public:
    explicit Private(QIODevice& device) : out(device), pagesObject(out.reserveObject()) {}

    PdfOutput out;
    const int pagesObject;
    QString title;
    QString producer;
    std::vector<std::unique_ptr<PdfFont>> fonts;
    QHash<QString, PdfFontId> fontByRequest;
    QHash<QString, PdfFontId> fontByFile;
    QHash<qint64, int> imageObjects;
    std::vector<DeferredText> deferred;
    std::string deferredCodes; // Windows-1252, pageCountCode where the count goes
    std::vector<int> pageObjects;
    bool finished = false;

    bool pageOpen = false;
    double pageWidth = 0, pageHeight = 0;
    PdfContent content;
    std::vector<bool> pageFonts;
    std::vector<int> pageXObjects;

    void requireOpen() const {
        if (finished)
            throw core::AppError(QStringLiteral("De PDF is al afgesloten"));
    }
    void requirePage() const {
        requireOpen();
        if (!pageOpen)
            throw core::AppError(QStringLiteral("Er is geen PDF-pagina begonnen"));
    }
    PdfFont& fontById(PdfFontId id) const {
        if (id < 0 || static_cast<size_t>(id) >= fonts.size())
            throw core::AppError(QStringLiteral("Onbekend PDF-lettertype %1").arg(id));
        return *fonts[static_cast<size_t>(id)];
    }
    PdfFont& useFont(PdfFontId id) {
        PdfFont& font = fontById(id);
        pageFonts.resize(fonts.size());
        pageFonts[static_cast<size_t>(id)] = true;
        return font;
    }
    void useXObject(int object) {
        if (std::find(pageXObjects.begin(), pageXObjects.end(), object) == pageXObjects.end())
            pageXObjects.push_back(object);
    }
    PdfFontId loadFont(const QString& file);
    QByteArray resources() const;
    void endPage();
    void addDeferred(const QRectF& box, double baselineY, PdfFontId font, double size,
                     Qt::Alignment alignment, const QStringList& aroundCount);
    void writeDeferred(const DeferredText& text, QByteArray codes);
    void writeDocumentEnd();
};

PdfFontId PdfWriter::Private::loadFont(const QString& file) {
    const auto known = fontByFile.constFind(file);
    if (known != fontByFile.cend())
        return *known;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw core::AppError(QStringLiteral("Lettertypebestand %1 kan niet gelezen worden: %2")
                                 .arg(file, input.errorString()));
    TrueTypeFont parsed(input.readAll(), file); // before its object number: a damaged file must leave no gap
    fonts.push_back(std::make_unique<PdfFont>(std::move(parsed), out.reserveObject()));
    const auto id = static_cast<PdfFontId>(fonts.size() - 1);
    fontByFile.insert(file, id);
    return id;
}

QByteArray PdfWriter::Private::resources() const {
    QByteArray dictionary = "<<";
    if (std::find(pageFonts.begin(), pageFonts.end(), true) != pageFonts.end()) {
        dictionary += "/Font <<";
        for (size_t id = 0; id < pageFonts.size(); ++id) {
            if (pageFonts[id])
                dictionary += "/F" + QByteArray::number(id) + ' ' +
                              QByteArray::number(fonts[id]->dictionaryObject()) + " 0 R ";
        }
        dictionary += ">> ";
    }
    if (!pageXObjects.empty()) {
        dictionary += "/XObject <<";
        for (int object : pageXObjects)
            dictionary += "/X" + QByteArray::number(object) + ' ' + QByteArray::number(object) + " 0 R ";
        dictionary += ">>";
    }
    return dictionary + ">>";
}

void PdfWriter::Private::endPage() {
    const int contents = out.reserveObject();
    out.writeStream(contents, {}, QByteArrayView(content.finish()), true);
    const int page = out.reserveObject();
    out.beginObject(page);
    out << "<</Type /Page /Parent " << pagesObject << " 0 R /MediaBox " << box(pageWidth, pageHeight)
        << " /Resources " << resources() << " /Contents " << contents << " 0 R>>";
    out.endObject();
    pageObjects.push_back(page);
    pageOpen = false;
}

void PdfWriter::Private::addDeferred(const QRectF& box, double baselineY, PdfFontId font, double size,
                                     Qt::Alignment alignment, const QStringList& aroundCount) {
    for (qsizetype i = 0; i < aroundCount.size(); ++i) {
        if (i > 0)
            deferredCodes += pageCountCode;
        deferredCodes += core::WinAnsi::encode(aroundCount[i]).toStdString();
    }
    double anchorX = box.left();
    if (alignment & Qt::AlignRight)
        anchorX = box.right();
    else if (alignment & Qt::AlignHCenter)
        anchorX = box.center().x();
    PdfContent::milli(anchorX + baselineY + size); // refuses what would only fail at the end
    const int form = out.reserveObject();
    deferred.push_back({anchorX, baselineY, size, pageWidth, pageHeight, form, font, alignment,
                        static_cast<quint32>(deferredCodes.size())});
    useXObject(form);
    content.form(form);
}

void PdfWriter::Private::writeDeferred(const DeferredText& text, QByteArray codes) {
    PdfFont& font = fontById(text.font);
    codes.replace(pageCountCode, QByteArray::number(qsizetype(pageObjects.size())));
    const double width = font.width(codes) * text.size;
    double x = text.anchorX;
    if (text.alignment & Qt::AlignRight)
        x -= width;
    else if (text.alignment & Qt::AlignHCenter)
        x -= width / 2;
    PdfContent form;
    form.begin(text.pageHeight);
    form.encodedText(x, text.baselineY, text.font, text.size, codes, font.usedCodes());
    const QByteArray dictionary = " /Type /XObject /Subtype /Form /BBox " +
                                  box(text.pageWidth, text.pageHeight) + " /Resources <</Font <</F" +
                                  QByteArray::number(text.font) + ' ' +
                                  QByteArray::number(font.dictionaryObject()) + " 0 R>>>>";
    out.writeStream(text.form, dictionary, QByteArrayView(form.finish()), false);
}

void PdfWriter::Private::writeDocumentEnd() {
    quint32 codesBegin = 0;
    for (const DeferredText& text : deferred) {
        writeDeferred(text, QByteArray(deferredCodes.data() + codesBegin, text.codesEnd - codesBegin));
        codesBegin = text.codesEnd;
    }
    for (const auto& font : fonts)
        font->write(out);
    out.beginObject(pagesObject);
    out << "<</Type /Pages /Count " << qint64(pageObjects.size()) << " /Kids [";
    for (size_t i = 0; i < pageObjects.size(); ++i)
        out << pageObjects[i] << (i % 10 == 9 ? " 0 R\n" : " 0 R ");
    out << "]>>";
    out.endObject();
    const int info = out.reserveObject();
    out.beginObject(info);
    out << "<<";
    if (!title.isEmpty())
        out << "/Title " << textString(title) << " ";
    if (!producer.isEmpty())
        out << "/Producer " << textString(producer) << " ";
    out << "/CreationDate " << pdfDate(QDateTime::currentDateTime()) << ">>";
    out.endObject();
    const int catalog = out.reserveObject();
    out.beginObject(catalog);
    out << "<</Type /Catalog /Pages " << pagesObject << " 0 R>>";
    out.endObject();
    out.finish(catalog, info);
}

PdfWriter::PdfWriter(QIODevice& out) : d(std::make_unique<Private>(out)) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setTitle(const QString& title) {
    d->title = title;
}

void PdfWriter::setProducer(const QString& producer) {
    d->producer = producer;
}

PdfFontId PdfWriter::font(const QString& family, bool bold, bool italic) {
    d->requireOpen();
    const QString request =
        family.trimmed().toLower() + QLatin1Char(bold ? 'b' : '-') + QLatin1Char(italic ? 'i' : '-');
    const auto known = d->fontByRequest.constFind(request);
    if (known != d->fontByRequest.cend())
        return *known;
    const PdfFontId id = d->loadFont(FontLocator::fontFile(family, bold, italic));
    d->fontByRequest.insert(request, id);
    return id;
}

PdfFontMetrics PdfWriter::metrics(PdfFontId font) const {
    const PdfFont& f = d->fontById(font);
    return {f.ascent(), f.descent(), f.lineGap()};
}

double PdfWriter::textWidth(PdfFontId font, double sizePt, QStringView text) const {
    return d->fontById(font).width(text) * sizePt;
}

void PdfWriter::beginPage(double widthPt, double heightPt) {
    d->requireOpen();
    if (!(widthPt > 0 && heightPt > 0 && widthPt < 15000 && heightPt < 15000))
        throw core::AppError(QStringLiteral("Ongeldig paginaformaat %1 x %2 pt").arg(widthPt).arg(heightPt));
    if (d->pageOpen)
        d->endPage();
    d->pageOpen = true;
    d->pageWidth = widthPt;
    d->pageHeight = heightPt;
    d->pageFonts.assign(d->fonts.size(), false);
    d->pageXObjects.clear();
    d->content.begin(heightPt);
}

void PdfWriter::setFillColor(const QColor& colour) {
    d->content.setFillColor(colour);
}

void PdfWriter::setStrokeColor(const QColor& colour) {
    d->content.setStrokeColor(colour);
}

void PdfWriter::setLineWidth(double widthPt) {
    d->content.setLineWidth(widthPt);
}

void PdfWriter::fillRect(const QRectF& rect) {
    d->requirePage();
    d->content.fillRect(rect);
}

void PdfWriter::strokeRect(const QRectF& rect) {
    d->requirePage();
    d->content.strokeRect(rect);
}

void PdfWriter::drawLine(const QPointF& from, const QPointF& to) {
    d->requirePage();
    d->content.line(from, to);
}

void PdfWriter::drawText(double x, double baselineY, PdfFontId font, double sizePt, QStringView text) {
    d->requirePage();
    PdfFont& used = d->useFont(font);
    d->content.text(x, baselineY, font, sizePt, text, used.usedCodes());
}

void PdfWriter::drawImage(const QRectF& rect, const QImage& image, qint64 cacheKey) {
    d->requirePage();
    auto object = d->imageObjects.constFind(cacheKey);
    if (object == d->imageObjects.cend())
        object = d->imageObjects.insert(cacheKey, PdfImage::write(d->out, image));
    d->useXObject(*object);
    d->content.image(*object, rect);
}

void PdfWriter::drawPageCountText(const QRectF& box, double baselineY, PdfFontId font, double sizePt,
                                  Qt::Alignment alignment, const QStringList& aroundCount) {
    d->requirePage();
    d->fontById(font);
    d->addDeferred(box, baselineY, font, sizePt, alignment, aroundCount);
}

void PdfWriter::endPage() {
    d->requirePage();
    d->endPage();
}

int PdfWriter::pageCount() const {
    return static_cast<int>(d->pageObjects.size()) + (d->pageOpen ? 1 : 0);
}

void PdfWriter::finish() {
    d->requireOpen();
    if (d->pageOpen)
        d->endPage();
    if (d->pageObjects.empty())
        throw core::AppError(QStringLiteral("Een PDF zonder pagina's kan niet afgesloten worden"));
    d->finished = true;
    d->writeDocumentEnd();
}

} // namespace zelvan::engine
