#pragma once

// All coordinates are PDF points (1/72 inch) with the origin at the TOP-LEFT of the page and y growing
// downward. Colours are QColor, painted opaque (alpha is ignored).

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace zelvan::engine {

// Index of a font registered with PageCanvas::font().
using FontId = int;

struct FontMetrics {
    double ascent = 0;  // above the baseline, in points per 1 pt of font size (e.g. 0.905)
    double descent = 0; // below the baseline, positive, per 1 pt of size
    double lineGap = 0; // per 1 pt of size
    double lineHeight() const { return ascent + descent + lineGap; }
};

// Where the report's pages go: the layout filler measures its texts here and draws every page through
// it, whatever the output is (a PDF, pictures of the pages). Every implementation measures text with the
// same font files and widths, so the same report breaks into the same pages on each.
// Failures throw core::AppError with a clear message.
class PageCanvas {
public:
    virtual ~PageCanvas() = default;

    // A font by family name (see FontLocator); an unknown family throws core::AppError naming it. The same
    // request twice returns the same id.
    virtual FontId font(const QString& family, bool bold, bool italic) = 0;
    virtual FontMetrics metrics(FontId font) const = 0;
    // The advance width of text in points; called for every field of every row.
    virtual double textWidth(FontId font, double sizePt, QStringView text) const = 0;
    // How many UTF-16 units at the start of text fit in `width` points with tail after them: characters
    // (a surrogate pair as one) are added one at a time while the sum stays within width. Eliding asks
    // this for every long text of every row, after measuring the whole text; an implementation may
    // answer from that layout.
    virtual qsizetype fittingUnits(FontId font, double sizePt, QStringView text, QStringView tail,
                                   double width) const {
        double used = textWidth(font, sizePt, tail);
        qsizetype keep = 0;
        while (keep < text.size()) {
            const qsizetype units = text[keep].isHighSurrogate() && keep + 1 < text.size() ? 2 : 1;
            const double next = textWidth(font, sizePt, text.mid(keep, units));
            if (used + next > width)
                break;
            used += next;
            keep += units;
        }
        return keep;
    }
    // The characters that no installed font has, measured or drawn since the last call: each prints as
    // the font's missing-glyph box.
    virtual QString takeMissingCharacters() = 0;

    // Ends the open page first, if any.
    virtual void beginPage(double widthPt, double heightPt) = 0;
    virtual void setFillColor(const QColor& colour) = 0;
    virtual void setStrokeColor(const QColor& colour) = 0;
    virtual void setLineWidth(double widthPt) = 0;
    virtual void fillRect(const QRectF& rect) = 0;
    virtual void strokeRect(const QRectF& rect) = 0;
    virtual void drawLine(const QPointF& from, const QPointF& to) = 0;
    // Text on one line, its baseline at y, starting at x, in the current fill colour.
    virtual void drawText(double x, double baselineY, FontId font, double sizePt, QStringView text) = 0;
    // An image scaled into rect; the same cacheKey (a hash of the file, say) means the same image.
    virtual void drawImage(const QRectF& rect, const QImage& image, qint64 cacheKey) = 0;
    // One line of text that holds the report's total page count, written between each two of the pieces
    // ({"Pagina 3 van ", ""} gives "Pagina 3 van 12"): laid out within box with the horizontal alignment
    // (Qt::AlignLeft/AlignHCenter/AlignRight) in the current fill colour once the count is known. The
    // pieces are printed as they are, whatever characters they hold.
    virtual void drawPageCountText(const QRectF& box, double baselineY, FontId font, double sizePt,
                                   Qt::Alignment alignment, const QStringList& aroundCount) = 0;
    virtual void endPage() = 0;
    // The pages begun so far: during a page, its number.
    virtual int pageCount() const = 0;
    // Writes everything that is left (ending the open page, if any) now that the page count is known.
    virtual void finish() = 0;
};

} // namespace zelvan::engine
