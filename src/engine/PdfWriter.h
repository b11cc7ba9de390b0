#pragma once

// All coordinates are PDF points (1/72 inch) with the origin at the TOP-LEFT of the page and y growing
// downward (the writer flips them). Colours are QColor, painted opaque (alpha is ignored).

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

class QIODevice;

// Index of a font registered with PdfWriter::font().
using PdfFontId = int;

struct PdfFontMetrics {
    double ascent = 0;  // above the baseline, in points per 1 pt of font size (e.g. 0.905)
    double descent = 0; // below the baseline, positive, per 1 pt of size
    double lineGap = 0; // per 1 pt of size
    double lineHeight() const { return ascent + descent + lineGap; }
};

// Streams one PDF document: every page is written to the device when it ends, so memory does not grow
// with the number of pages. Fonts (embedded TrueType subsets as Unicode CID fonts, with a map back to
// Unicode so that text extracts exactly), the deferred texts, the page
// tree, the info dictionary, the xref table and the trailer are written by finish().
// Every failure (font not found, device write error) throws AppError with a clear message; so does a
// drawing call without an open page, an unknown font id, a coordinate that is not a finite number, and
// any call after finish(). A writer destroyed without finish() leaves an incomplete file.
class PdfWriter {
public:
    // The text token that a deferred text replaces by the total page count at finish(). It is a private-use
    // character.
    static QString pageCountToken();

    explicit PdfWriter(QIODevice& out);
    ~PdfWriter();

    void setTitle(const QString& title);
    void setProducer(const QString& producer);

    // A font by family name: "Arial", "Helvetica" and "Liberation Sans" give Liberation Sans; "Times",
    // "Times New Roman" -> Liberation Serif; "Courier", "Courier New" -> Liberation Mono. An unknown family
    // or a missing font file throws AppError naming the family (never a silent substitute). The same
    // request twice returns the same id; the font file is embedded once.
    PdfFontId font(const QString& family, bool bold, bool italic);
    PdfFontMetrics metrics(PdfFontId font) const;
    // The advance width of text in points; fast (cached per character), called for every field of every row.
    // A character the font lacks is measured and drawn in the installed font nearest to it that has it.
    double textWidth(PdfFontId font, double sizePt, QStringView text) const;
    // The characters that no installed font has, measured or drawn since the last call (each prints as the
    // font's missing-glyph box and extracts as U+FFFD).
    QString takeMissingCharacters();

    // Ends the open page first, if any.
    void beginPage(double widthPt, double heightPt);
    void setFillColor(const QColor& colour);
    void setStrokeColor(const QColor& colour);
    void setLineWidth(double widthPt);
    void fillRect(const QRectF& rect);
    void strokeRect(const QRectF& rect);
    void drawLine(const QPointF& from, const QPointF& to);
    // Text on one line, its baseline at y, starting at x, in the current fill colour. Control characters
    // are left out. Right-to-left text is drawn in the order it is stored, unshaped.
    void drawText(double x, double baselineY, PdfFontId font, double sizePt, QStringView text);
    // An image scaled into rect; the same cacheKey (e.g. QImage::cacheKey() or a hash of the file) is written
    // to the file once and reused on every page.
    void drawImage(const QRectF& rect, const QImage& image, qint64 cacheKey);
    // One line of text containing pageCountToken(); laid out within box with the given horizontal
    // alignment (Qt::AlignLeft/AlignHCenter/AlignRight) once the page count is known, at finish(). The text
    // stays extractable (pdftotext shows "Pagina 3 van 12").
    void drawDeferredText(const QRectF& box, double baselineY, PdfFontId font, double sizePt,
                          Qt::Alignment alignment, const QString& textWithToken);
    void endPage();
    // The pages begun so far: during a page, its number.
    int pageCount() const;

    // Writes everything that is left (ending the open page, if any); the device then holds a complete PDF.
    void finish();

private:
    class Private;
    std::unique_ptr<Private> d;
};
