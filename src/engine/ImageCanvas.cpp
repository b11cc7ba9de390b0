/*
 * Renders report pages into PNG files, borrowing a PDF writer that writes into a byte sink for its
 * fonts, metrics and text widths, so page breaks and text positions follow the PDF's numbers.
 * beginPage makes a white RGB32 image with a painter scaled from points to pixels. Every drawing
 * call goes through Private::page(), which refuses work when no page is open or after finish().
 * endPage, or the next beginPage, saves the image as page-NNNN.png. Page-count texts are only
 * recorded per page; finish() reloads those files, paints the final count into them, saves them
 * again and deletes numbered files beyond the last page.
 */
#include "engine/ImageCanvas.h"

#include "core/AppError.h"
#include "engine/FontLocator.h"
#include "engine/PdfWriter.h"

#include <QDir>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QSaveFile>
#include <cmath>
#include <map>
#include <vector>

namespace zelvan::engine {

namespace {

// A page-count text waiting for the count.
struct PendingCount {
    QRectF box;
    double baselineY;
    FontId font;
    double size;
    Qt::Alignment alignment;
    // The count goes between each two pieces: {"Pagina 3 van ", ""} with 12 pages becomes "Pagina
    // 3 van 12".
    QStringList aroundCount;
    // The fill colour at the time of the call, kept because the text is painted only at finish().
    QColor colour;
};

// Takes every byte and keeps none: the measuring writer's output.
class Discard : public QIODevice {
public:
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Every length is reported as written and every read fails, so the device swallows whatever is
    // written to it.
    qint64 writeData(const char*, qint64 length) override { return length; }
};

// The largest page picture: a few hundred megabytes at most, whatever the page size and resolution.
constexpr qint64 maximumPixels = qint64(100) * 1000 * 1000;

} // namespace

class ImageCanvas::Private {
public:
    // dpi / 72 turns points into pixels: at 144 dpi one point is 2 pixels. measure is built over
    // discarded, which is declared earlier and so already exists.
    Private(const QString& pageFolder, int dpi) : folder(pageFolder), scale(dpi / 72.0), measure(discarded) {}

    QString folder;
    double scale;
    // The PDF writer's own measurements, so that both outputs break pages alike; nothing is written.
    Discard discarded;
    PdfWriter measure;
    // Indexed by the FontId the measuring writer hands out; font() grows it when a new id appears.
    std::vector<QRawFont> rawFonts; // by FontId
    QImage image;
    std::unique_ptr<QPainter> painter;
    // Pages are counted from 1 as they begin; once finish() runs, this is the total written into
    // every count text.
    int pages = 0;
    bool finished = false;
    QColor fill = Qt::black, stroke = Qt::black;
    double lineWidth = 1;
    // Ordered by page number; only pages that asked for the count are reopened at finish().
    std::map<int, std::vector<PendingCount>> pendingCounts; // by page

    QPainter& page() {
        if (finished)
            throw core::AppError(QStringLiteral("De pagina's zijn al afgesloten"));
        if (!painter)
            throw core::AppError(QStringLiteral("Er is geen pagina begonnen"));
        return *painter;
    }
    void text(QPainter& target, double x, double baselineY, FontId font, double size, QStringView text);
    void countText(QPainter& target, const PendingCount& pending);
    void save(const QImage& picture, int number) const;
    void closePage();
    void removeLaterPages() const;
};

// Each glyph stands where the PDF's widths put it; QRawFont draws it from the same font file.
void ImageCanvas::Private::text(QPainter& target, double x, double baselineY, FontId font, double size,
                                QStringView text) {
    // A copy, so the pixel size set here does not change the stored font; the size is in points
    // because the painter is already scaled.
    QRawFont raw = rawFonts.at(size_t(font));
    raw.setPixelSize(size);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double advance = 0;
    // Steps by character, not by UTF-16 unit: a high surrogate followed by another unit takes both
    // and gets one glyph, while a lone high surrogate at the end is taken alone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = text.mid(i, length);
        const QList<quint32> glyph = raw.glyphIndexesForString(character.toString());
        // When the font gives no glyph index, the character draws nothing, but its width below
        // still moves the next glyph on.
        if (!glyph.isEmpty()) {
            glyphs << glyph.first();
            positions << QPointF(advance, 0);
        }
        // Each character is measured on its own by the PDF writer; positions are relative to x
        // because the run is drawn at (x, baselineY).
        advance += measure.textWidth(font, size, character);
        i += length - 1;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    target.drawGlyphRun(QPointF(x, baselineY), run);
}

void ImageCanvas::Private::countText(QPainter& target, const PendingCount& pending) {
    const QString line = pending.aroundCount.join(QString::number(pages));
    const double width = measure.textWidth(pending.font, pending.size, line);
    // Left is the default. With box left 100, right 300 and a text 50 wide, right alignment starts
    // at 250 and centred text starts at 175.
    double x = pending.box.left();
    if (pending.alignment & Qt::AlignRight)
        x = pending.box.right() - width;
    else if (pending.alignment & Qt::AlignHCenter)
        x = pending.box.center().x() - width / 2;
    // Glyph runs are painted with the pen, so the recorded colour goes to the pen.
    target.setPen(pending.colour);
    text(target, x, pending.baselineY, pending.font, pending.size, line);
}

void ImageCanvas::Private::save(const QImage& picture, int number) const {
    const QString name = pageFile(folder, number);
    QSaveFile file(name);
    // QSaveFile only replaces the file on commit(), so a failure at any of the three steps keeps
    // an earlier file of that name and throws with the error text.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        throw core::AppError(
            QStringLiteral("Het bestand %1 kan niet geschreven worden: %2").arg(name, file.errorString()));
}

void ImageCanvas::Private::closePage() {
    // The painter must end before the save so that every drawing is in the image; the image is
    // then dropped to free its memory.
    painter->end();
    painter.reset();
    save(image, pages);
    image = QImage();
}

void ImageCanvas::Private::removeLaterPages() const {
    // Deletes files numbered from pages + 1 upward and stops at the first number without a file:
    // after an earlier run of 5 pages, a run of 3 removes files 4 and 5.
    for (int number = pages + 1; QFile::exists(pageFile(folder, number)); ++number)
        if (!QFile::remove(pageFile(folder, number)))
            throw core::AppError(QStringLiteral("Het oude bestand %1 kan niet verwijderd worden")
                                     .arg(pageFile(folder, number)));
}

ImageCanvas::ImageCanvas(const QString& folder, int dotsPerInch) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw core::AppError(QStringLiteral("Pagina's als afbeelding vragen een QGuiApplication"));
    // Both bounds are inclusive: 18 and 1200 dpi are accepted.
    if (dotsPerInch < minimumDpi || dotsPerInch > maximumDpi)
        throw core::AppError(QStringLiteral("Resolutie %1 dpi: kies %2 tot %3")
                                 .arg(dotsPerInch)
                                 .arg(minimumDpi)
                                 .arg(maximumDpi));
    if (!QDir().mkpath(folder))
        throw core::AppError(QStringLiteral("De map %1 kan niet gemaakt worden").arg(folder));
    d = std::make_unique<Private>(folder, dotsPerInch);
}

ImageCanvas::~ImageCanvas() = default;

QString ImageCanvas::pageFile(const QString& folder, int page) {
    // Zero-padded to four digits, so page 7 is page-0007.png; from page 10000 the name is simply
    // longer.
    return QDir(folder).filePath(QStringLiteral("page-%1.png").arg(page, 4, 10, QLatin1Char('0')));
}

FontId ImageCanvas::font(const QString& family, bool bold, bool italic) {
    // The measuring writer picks the id; a raw font is loaded only for an id beyond the table, so
    // a face asked for again reuses the one already loaded.
    const FontId id = d->measure.font(family, bold, italic);
    if (size_t(id) >= d->rawFonts.size()) {
        d->rawFonts.resize(size_t(id) + 1);
        // 10 is only a load size, because text() sets the pixel size on every draw.
        d->rawFonts[size_t(id)] = QRawFont(FontLocator::fontFile(family, bold, italic), 10);
        if (!d->rawFonts[size_t(id)].isValid())
            throw core::AppError(QStringLiteral("Lettertype \"%1\" kan niet getekend worden").arg(family));
    }
    return id;
}

FontMetrics ImageCanvas::metrics(FontId font) const {
    return d->measure.metrics(font);
}

double ImageCanvas::textWidth(FontId font, double sizePt, QStringView text) const {
    return d->measure.textWidth(font, sizePt, text);
}

void ImageCanvas::beginPage(double widthPt, double heightPt) {
    if (d->finished)
        throw core::AppError(QStringLiteral("De pagina's zijn al afgesloten"));
    // Points become pixels, rounded up: 600 x 800 pt at 144 dpi gives 1200 x 1600. The negated
    // test also refuses NaN. The pixel limit refuses, for example, 595 x 842 pt at 1200 dpi (9917
    // x 14034).
    const double width = std::ceil(widthPt * d->scale), height = std::ceil(heightPt * d->scale);
    if (!(width >= 1 && height >= 1 && width * height <= double(maximumPixels)))
        throw core::AppError(QStringLiteral("Een pagina van %1 x %2 pt is te groot voor een afbeelding")
                                 .arg(widthPt)
                                 .arg(heightPt));
    // The size is checked before the open page is closed, so a refused size leaves that page open.
    if (d->painter)
        d->closePage();
    d->image = QImage(int(width), int(height), QImage::Format_RGB32);
    if (d->image.isNull())
        throw core::AppError(
            QStringLiteral("Geen geheugen voor een pagina van %1 x %2 pixels").arg(width).arg(height));
    d->image.fill(Qt::white);
    d->painter = std::make_unique<QPainter>(&d->image);
    d->painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
    // From here on every coordinate is in points.
    d->painter->scale(d->scale, d->scale);
    ++d->pages;
}

void ImageCanvas::setFillColor(const QColor& colour) {
    // Alpha is forced to 255, so every colour is painted opaque.
    d->fill = colour.toRgb();
    d->fill.setAlpha(255);
}

void ImageCanvas::setStrokeColor(const QColor& colour) {
    d->stroke = colour.toRgb();
    d->stroke.setAlpha(255);
}

void ImageCanvas::setLineWidth(double widthPt) {
    d->lineWidth = widthPt;
}

void ImageCanvas::fillRect(const QRectF& rect) {
    d->page().fillRect(rect, d->fill);
}

void ImageCanvas::strokeRect(const QRectF& rect) {
    QPainter& painter = d->page();
    painter.setPen(QPen(d->stroke, d->lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

void ImageCanvas::drawLine(const QPointF& from, const QPointF& to) {
    QPainter& painter = d->page();
    painter.setPen(QPen(d->stroke, d->lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
}

void ImageCanvas::drawText(double x, double baselineY, FontId font, double sizePt, QStringView text) {
    QPainter& painter = d->page();
    // Text takes the fill colour, set on the pen because glyph runs are drawn with it.
    painter.setPen(d->fill);
    d->text(painter, x, baselineY, font, sizePt, text);
}

void ImageCanvas::drawImage(const QRectF& rect, const QImage& image, qint64) {
    d->page().drawImage(rect, image);
}

void ImageCanvas::drawPageCountText(const QRectF& box, double baselineY, FontId font, double sizePt,
                                    Qt::Alignment alignment, const QStringList& aroundCount) {
    // Called only for its checks, so a count asked for outside a page fails at once.
    d->page();
    d->measure.metrics(font); // refuses an unknown font now, not at the end
    // Kept under the current page number; nothing is drawn until finish().
    d->pendingCounts[d->pages].push_back({box, baselineY, font, sizePt, alignment, aroundCount, d->fill});
}

void ImageCanvas::endPage() {
    d->page();
    d->closePage();
}

int ImageCanvas::pageCount() const {
    return d->pages;
}

void ImageCanvas::finish() {
    if (d->finished)
        throw core::AppError(QStringLiteral("De pagina's zijn al afgesloten"));
    // The open page is saved first so its file exists for the count pass; zero pages is an error
    // only after that.
    if (d->painter)
        d->closePage();
    if (d->pages == 0)
        throw core::AppError(QStringLiteral("Er is geen pagina getekend"));
    // Set before the rewriting, so any later drawing call or second finish() throws.
    d->finished = true;
    for (const auto& [number, texts] : d->pendingCounts) {
        // Each page is read back from the file written when it ended.
        QImage picture(pageFile(d->folder, number));
        if (picture.isNull())
            throw core::AppError(
                QStringLiteral("Het bestand %1 kan niet gelezen worden").arg(pageFile(d->folder, number)));
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.scale(d->scale, d->scale);
        for (const PendingCount& pending : texts)
            d->countText(painter, pending);
        painter.end();
        d->save(picture, number);
    }
    d->removeLaterPages();
}

} // namespace zelvan::engine
