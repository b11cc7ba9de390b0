#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QRectF>
#include <string>

namespace zelvan::engine {

// The drawing commands of one page (or form), built as text in a buffer that is reused from page to page.
// Coordinates come in points from the top-left corner and are flipped here. Colours and the line width
// are written only when they change, and consecutive texts share one text object with relative moves,
// which keeps a report page's stream small.
class PdfContent {
public:
    // A length in thousandths of a point, the precision of everything written; throws AppError for a
    // value that is not a finite number of reasonable size.
    static qint64 milli(double value);

    void begin(double pageHeight);
    // Ends an open text object; the stream is then complete.
    const std::string& finish();

    void setFillColor(const QColor& colour) { m_fill = colourOf(colour); }
    void setStrokeColor(const QColor& colour) { m_stroke = colourOf(colour); }
    void setLineWidth(double width) { m_lineWidth = milli(width); }

    void fillRect(const QRectF& rect);
    void strokeRect(const QRectF& rect);
    void line(const QPointF& from, const QPointF& to);
    // Glyphs of the font with this resource number, by their numbers (the codes of a CID font).
    void glyphs(double x, double baselineY, int font, double size, const quint16* ids, size_t count);
    // The XObject of this object number (resource name X<number>): an image's unit square mapped onto
    // rect, or a form in page coordinates.
    void image(int object, const QRectF& rect);
    void form(int object);

private:
    struct Colour {
        int r, g, b; // thousandths
        bool operator!=(const Colour& other) const { return r != other.r || g != other.g || b != other.b; }
    };

    static Colour colourOf(const QColor& colour);
    qint64 flippedY(double y) const { return m_height - milli(y); }
    void number(qint64 thousandths);
    void op(const char* text) { m_out.append(text); }
    void colour(const Colour& value, const char* greyOp, const char* rgbOp);
    void useFill();
    void useStroke();
    void rect(const QRectF& rect);
    void beginText(double x, double baselineY, int font, double size);
    void endText();
    void doXObject(int object);

    std::string m_out;
    qint64 m_height = 0;
    Colour m_fill{0, 0, 0}, m_fillWritten{0, 0, 0};
    Colour m_stroke{0, 0, 0}, m_strokeWritten{0, 0, 0};
    qint64 m_lineWidth = 1000, m_lineWidthWritten = 1000;
    bool m_inText = false;
    int m_font = -1;
    qint64 m_fontSize = 0;
    qint64 m_lineX = 0, m_lineY = 0;
};

} // namespace zelvan::engine
