#pragma once

// Coordinates as on every PageCanvas: points from the top-left corner (the writer flips them).

#include "engine/PageCanvas.h"

#include <memory>

class QIODevice;

namespace zelvan::engine {

using PdfFontId = FontId;
using PdfFontMetrics = FontMetrics;

// Streams one PDF document: every page is written to the device when it ends, so memory does not grow
// with the number of pages. Fonts (embedded TrueType subsets as Unicode CID fonts, with a map back to
// Unicode so that text extracts exactly), the deferred texts, the page
// tree, the info dictionary, the xref table and the trailer are written by finish().
// Every failure (font not found, device write error) throws AppError with a clear message; so does a
// drawing call without an open page, an unknown font id, a coordinate that is not a finite number, and
// any call after finish(). A writer destroyed without finish() leaves an incomplete file.
class PdfWriter : public PageCanvas {
public:
    explicit PdfWriter(QIODevice& out);
    ~PdfWriter() override;

    void setTitle(const QString& title);
    void setProducer(const QString& producer);

    // A font by family name: "Arial", "Helvetica" and "Liberation Sans" give Liberation Sans; "Times",
    // "Times New Roman" -> Liberation Serif; "Courier", "Courier New" -> Liberation Mono. An unknown family
    // or a missing font file throws AppError naming the family (never a silent substitute). The same
    // request twice returns the same id; the font file is embedded once.
    PdfFontId font(const QString& family, bool bold, bool italic) override;
    PdfFontMetrics metrics(PdfFontId font) const override;
    // The advance width of text in points; fast (cached per character), called for every field of every row.
    // A character the font lacks is measured and drawn in the installed font nearest to it that has it.
    double textWidth(PdfFontId font, double sizePt, QStringView text) const override;
    qsizetype fittingUnits(PdfFontId font, double sizePt, QStringView text, QStringView tail,
                           double width) const override;
    // Each missing character also extracts as U+FFFD.
    QString takeMissingCharacters() override;

    // Ends the open page first, if any.
    void beginPage(double widthPt, double heightPt) override;
    void setFillColor(const QColor& colour) override;
    void setStrokeColor(const QColor& colour) override;
    void setLineWidth(double widthPt) override;
    void fillRect(const QRectF& rect) override;
    void strokeRect(const QRectF& rect) override;
    void drawLine(const QPointF& from, const QPointF& to) override;
    // Text on one line, its baseline at y, starting at x, in the current fill colour. Control characters
    // are left out. Right-to-left text is drawn in the order it is stored, unshaped.
    void drawText(double x, double baselineY, PdfFontId font, double sizePt, QStringView text) override;
    // An image scaled into rect; the same cacheKey (e.g. QImage::cacheKey() or a hash of the file) is written
    // to the file once and reused on every page.
    void drawImage(const QRectF& rect, const QImage& image, qint64 cacheKey) override;
    // Written as a form that finish() fills in, so the text stays extractable ("Pagina 3 van 12").
    void drawPageCountText(const QRectF& box, double baselineY, PdfFontId font, double sizePt,
                           Qt::Alignment alignment, const QStringList& aroundCount) override;
    void endPage() override;
    int pageCount() const override;

    // Writes everything that is left (ending the open page, if any); the device then holds a complete PDF.
    void finish() override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace zelvan::engine
