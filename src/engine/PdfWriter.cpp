#include "engine/PdfWriter.h"

#include "core/AppError.h"
#include "engine/DeferredTexts.h"
#include "engine/FontLocator.h"
#include "engine/PdfContent.h"
#include "engine/PdfFont.h"
#include "engine/PdfImage.h"
#include "engine/PdfOutput.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <array>
#include <deque>
#include <string>
#include <vector>

namespace zelvan::engine {

namespace {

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

// One character of a text as it is drawn: the font that has it (the text's own or a fallback) and its glyph.
struct PlacedGlyph {
    // Left as it is when a layout makes room for its glyphs, each written right after: "= default" would
    // have the room zeroed first.
    PlacedGlyph() {}
    PlacedGlyph(PdfFontId owner, quint16 id, char32_t character, double width, qsizetype at)
        : font(owner), glyph(id), unicode(character), advance(width), offset(at) {}

    PdfFontId font;
    quint16 glyph;
    char32_t unicode;
    double advance;   // per point of size
    qsizetype offset; // of the character's first UTF-16 unit in the text
};

// A printable ASCII character of a font, ready to place: most characters of a report are such.
struct AsciiGlyph {
    quint16 glyph = 0;  // 0: placed the long way (a control character, or one the font lacks)
    double advance = 0; // per point of size
};
using AsciiGlyphs = std::array<AsciiGlyph, 128>;

// What a character a font lacks is looked for in: the request that loaded the font.
struct FontRequest {
    QString family;
    bool bold;
    bool italic;
};

// Control characters (a tab, a line feed left in data) have no glyph in any font and take no room.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

} // namespace

class PdfWriter::Private {
public:
    explicit Private(QIODevice& device) : out(device), pagesObject(out.reserveObject()) {}

    PdfOutput out;
    const int pagesObject;
    QString title;
    QString producer;
    std::vector<std::unique_ptr<PdfFont>> fonts;
    std::vector<FontRequest> requests;   // by font
    std::deque<AsciiGlyphs> asciiGlyphs; // by font; stays in place while a fallback font loads
    QHash<QString, PdfFontId> fontByRequest;
    QHash<QString, PdfFontId> fontByFile;
    QHash<quint64, PdfFontId> fallbacks; // font << 32 | character: the font that has it, or -1
    QHash<qint64, int> imageObjects;
    DeferredTexts deferred;
    std::vector<PlacedGlyph> placed; // the text being drawn or measured, reused
    std::vector<PlacedGlyph> tail;   // what follows a shortened text (an ellipsis), measured apart
    // The text in `placed`: a field is measured (to align or elide it), then drawn as it was measured.
    PdfFontId placedFont = -1;
    std::u16string placedText;
    double placedWidth = 0;
    QString missing; // characters no installed font has, since the caller last asked
    std::vector<quint16> runGlyphs;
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
    void useXObject(int object) {
        if (std::find(pageXObjects.begin(), pageXObjects.end(), object) == pageXObjects.end())
            pageXObjects.push_back(object);
    }
    PdfFontId loadFont(const QString& file, const FontRequest& request);
    PdfFontId fallback(PdfFontId font, char32_t character);
    double layOut(PdfFontId font, QStringView text);
    double place(PdfFontId font, QStringView text, qsizetype from, std::vector<PlacedGlyph>& into,
                 double width);
    void drawPlaced(PdfContent& target, double x, double baselineY, double size, std::vector<bool>& used);
    QByteArray resources() const;
    void endPage();
    void addDeferred(const QRectF& box, double baselineY, PdfFontId font, double size,
                     Qt::Alignment alignment, const QStringList& aroundCount);
    void writeDeferred(const DeferredText& text);
    void writeDocumentEnd();
};

PdfFontId PdfWriter::Private::loadFont(const QString& file, const FontRequest& request) {
    const auto known = fontByFile.constFind(file);
    if (known != fontByFile.cend())
        return *known;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw core::AppError(QStringLiteral("Lettertypebestand %1 kan niet gelezen worden: %2")
                                 .arg(file, input.errorString()));
    TrueTypeFont parsed(input.readAll(), file); // before its object number: a damaged file must leave no gap
    fonts.push_back(std::make_unique<PdfFont>(std::move(parsed), out.reserveObject()));
    requests.push_back(request);
    PdfFont& font = *fonts.back();
    AsciiGlyphs& ascii = asciiGlyphs.emplace_back();
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        const PdfFont::Glyph glyph = font.glyph(c);
        ascii[c] = {glyph.id, glyph.advance * font.scale()};
    }
    const auto id = static_cast<PdfFontId>(fonts.size() - 1);
    fontByFile.insert(file, id);
    return id;
}

// The font that draws a character the given font lacks, found once per font and character.
PdfFontId PdfWriter::Private::fallback(PdfFontId font, char32_t character) {
    const quint64 key = quint64(font) << 32 | character;
    const auto known = fallbacks.constFind(key);
    if (known != fallbacks.cend())
        return *known;
    const FontRequest& request = requests[size_t(font)];
    const QString file = FontLocator::fallbackFile(request.family, request.bold, request.italic, character);
    PdfFontId found = file.isEmpty() ? -1 : loadFont(file, request);
    if (found >= 0 && fonts[size_t(found)]->glyph(character).id == 0)
        found = -1; // fontconfig's idea of the font's characters differs from its table
    fallbacks.insert(key, found);
    return found;
}

// Places every character of text in `placed`; returns the width per point of size. A text that starts like
// the one placed before (an elided text after its full measure) keeps the glyphs of that start.
double PdfWriter::Private::layOut(PdfFontId font, QStringView text) {
    const QStringView previous(placedText.data(), qsizetype(placedText.size()));
    if (font == placedFont && text == previous)
        return placedWidth;
    size_t keep = 0;
    qsizetype resume = 0;
    double width = 0;
    if (font == placedFont) {
        const qsizetype common =
            std::mismatch(text.begin(), text.end(), previous.begin(), previous.end()).first - text.begin();
        for (; keep < placed.size(); ++keep) {
            const qsizetype end = keep + 1 < placed.size() ? placed[keep + 1].offset : previous.size();
            // A lone high surrogate at the end of the common start may pair with what follows it here; a
            // character no font has is placed again, so that it is reported for this text too.
            if (end > common || (end < text.size() && text[end - 1].isHighSurrogate()) ||
                placed[keep].glyph == 0)
                break;
            width += placed[keep].advance; // in the order a new layout would add them
            resume = end;
        }
    }
    placed.resize(keep);
    placedWidth = place(font, text, resume, placed, width);
    placedFont = font;
    placedText.assign(text.utf16(), size_t(text.size()));
    return placedWidth;
}

// Appends the characters of text from `from` on to `into`, each in the font that has it, adding their widths
// per point of size to `width`; returns the sum.
double PdfWriter::Private::place(PdfFontId font, QStringView text, qsizetype from,
                                 std::vector<PlacedGlyph>& into, double width) {
    PdfFont& primary = fontById(font);
    const double scale = primary.scale();
    const AsciiGlyphs& ascii = asciiGlyphs[size_t(font)];
    // Written through a pointer: the loop runs for every character of a report.
    const size_t start = into.size();
    into.resize(start + size_t(text.size() - from));
    PlacedGlyph* next = into.data() + start;
    for (qsizetype i = from; i < text.size(); ++i) {
        const qsizetype offset = i;
        char32_t c = text[i].unicode();
        if (c < 0x80 && ascii[c].glyph != 0) {
            *next++ = {font, ascii[c].glyph, c, ascii[c].advance, offset};
            width += ascii[c].advance;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        if (isControl(c))
            continue;
        PdfFont::Glyph glyph = primary.glyph(c);
        PdfFontId owner = font;
        double ownerScale = scale;
        if (glyph.id == 0) {
            const PdfFontId other = fallback(font, c);
            if (other >= 0) {
                owner = other;
                glyph = fonts[size_t(other)]->glyph(c);
                ownerScale = fonts[size_t(other)]->scale();
            } else {
                missing += QString::fromUcs4(&c, 1);
            }
        }
        *next++ = {owner, glyph.id, glyph.id == 0 ? char32_t(0xFFFD) : c, glyph.advance * ownerScale, offset};
        width += glyph.advance * ownerScale;
    }
    into.resize(size_t(next - into.data()));
    return width;
}

// Draws `placed` from x on, one text run per font; marks the fonts in `used` and their glyphs as shown.
void PdfWriter::Private::drawPlaced(PdfContent& target, double x, double baselineY, double size,
                                    std::vector<bool>& used) {
    used.resize(fonts.size());
    for (size_t first = 0; first < placed.size();) {
        const PdfFontId font = placed[first].font;
        PdfFont& owner = *fonts[size_t(font)];
        used[size_t(font)] = true;
        runGlyphs.resize(placed.size() - first);
        quint16* glyph = runGlyphs.data();
        double width = 0;
        size_t end = first;
        for (; end < placed.size() && placed[end].font == font; ++end) {
            owner.use(placed[end].glyph, placed[end].unicode);
            *glyph++ = placed[end].glyph;
            width += placed[end].advance;
        }
        target.glyphs(x, baselineY, font, size, runGlyphs.data(), end - first);
        x += width * size;
        first = end;
    }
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
    double anchorX = box.left();
    if (alignment & Qt::AlignRight)
        anchorX = box.right();
    else if (alignment & Qt::AlignHCenter)
        anchorX = box.center().x();
    PdfContent::milli(anchorX + baselineY + size); // refuses what would only fail at the end
    const int form = out.reserveObject();
    deferred.add({anchorX, baselineY, size, pageWidth, pageHeight, form, font, alignment, aroundCount});
    useXObject(form);
    content.form(form);
}

void PdfWriter::Private::writeDeferred(const DeferredText& text) {
    const QString filled = text.aroundCount.join(QString::number(qsizetype(pageObjects.size())));
    const double width = layOut(text.font, filled) * text.size;
    double x = text.anchorX;
    if (text.alignment & Qt::AlignRight)
        x -= width;
    else if (text.alignment & Qt::AlignHCenter)
        x -= width / 2;
    PdfContent form;
    form.begin(text.pageHeight);
    std::vector<bool> used;
    drawPlaced(form, x, text.baselineY, text.size, used);
    QByteArray fontList;
    for (size_t id = 0; id < used.size(); ++id)
        if (used[id])
            fontList += "/F" + QByteArray::number(qulonglong(id)) + ' ' +
                        QByteArray::number(fonts[id]->dictionaryObject()) + " 0 R ";
    const QByteArray dictionary = " /Type /XObject /Subtype /Form /BBox " +
                                  box(text.pageWidth, text.pageHeight) + " /Resources <</Font <<" + fontList +
                                  ">>>>";
    out.writeStream(text.form, dictionary, QByteArrayView(form.finish()), false);
}

void PdfWriter::Private::writeDocumentEnd() {
    deferred.forEach([this](const DeferredText& text) { writeDeferred(text); });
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
    const PdfFontId id = d->loadFont(FontLocator::fontFile(family, bold, italic), {family, bold, italic});
    d->fontByRequest.insert(request, id);
    return id;
}

PdfFontMetrics PdfWriter::metrics(PdfFontId font) const {
    const PdfFont& f = d->fontById(font);
    return {f.ascent(), f.descent(), f.lineGap()};
}

double PdfWriter::textWidth(PdfFontId font, double sizePt, QStringView text) const {
    return d->layOut(font, text) * sizePt;
}

// The text was measured just before (the caller found it too wide): its layout is still there, and the tail
// is measured apart so that it stays. Control characters take no room, so they are not in the layout: they
// fit wherever the text still fits.
qsizetype PdfWriter::fittingUnits(PdfFontId font, double sizePt, QStringView text, QStringView tail,
                                  double width) const {
    d->tail.clear();
    double used = d->place(font, tail, 0, d->tail, 0) * sizePt;
    if (used > width)
        return 0;
    d->layOut(font, text);
    for (const PlacedGlyph& glyph : d->placed) {
        const double next = glyph.advance * sizePt;
        if (used + next > width)
            return glyph.offset;
        used += next;
    }
    return text.size();
}

QString PdfWriter::takeMissingCharacters() {
    return std::exchange(d->missing, QString());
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
    d->fontById(font);
    d->layOut(font, text);
    d->drawPlaced(d->content, x, baselineY, sizePt, d->pageFonts);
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
