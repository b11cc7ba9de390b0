#include "engine/PdfContent.h"

#include "core/AppError.h"

#include <array>
#include <charconv>
#include <cmath>

namespace zelvan::engine {

void PdfContent::begin(double pageHeight) {
    m_out.clear();
    m_height = milli(pageHeight);
    m_fillWritten = m_strokeWritten = Colour{0, 0, 0};
    m_lineWidthWritten = 1000;
    m_inText = false;
    m_font = -1;
}

const std::string& PdfContent::finish() {
    endText();
    return m_out;
}

PdfContent::Colour PdfContent::colourOf(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    const auto part = [](int value) { return (value * 1000 + 127) / 255; };
    return {part(rgb.red()), part(rgb.green()), part(rgb.blue())};
}

qint64 PdfContent::milli(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 1e12)
        throw core::AppError(QStringLiteral("Ongeldige maat voor de PDF: %1").arg(value));
    return std::llround(value * 1000);
}

// Thousandths written as the shortest decimal: 12.5 for 12500, -3 for -3000.
void PdfContent::number(qint64 thousandths) {
    char digits[32];
    char* end = digits;
    if (thousandths < 0) {
        *end++ = '-';
        thousandths = -thousandths;
    }
    end = std::to_chars(end, digits + sizeof digits, thousandths / 1000).ptr;
    int fraction = static_cast<int>(thousandths % 1000);
    if (fraction != 0) {
        *end++ = '.';
        for (int unit = 100; fraction != 0; unit /= 10) {
            *end++ = static_cast<char>('0' + fraction / unit);
            fraction %= unit;
        }
    }
    *end++ = ' ';
    m_out.append(digits, size_t(end - digits));
}

void PdfContent::colour(const Colour& value, const char* greyOp, const char* rgbOp) {
    number(value.r);
    if (value.r == value.g && value.g == value.b)
        return op(greyOp);
    number(value.g);
    number(value.b);
    op(rgbOp);
}

void PdfContent::useFill() {
    if (m_fill != m_fillWritten) {
        colour(m_fill, "g\n", "rg\n");
        m_fillWritten = m_fill;
    }
}

void PdfContent::useStroke() {
    endText();
    if (m_stroke != m_strokeWritten) {
        colour(m_stroke, "G\n", "RG\n");
        m_strokeWritten = m_stroke;
    }
    if (m_lineWidth != m_lineWidthWritten) {
        number(m_lineWidth);
        op("w\n");
        m_lineWidthWritten = m_lineWidth;
    }
}

void PdfContent::rect(const QRectF& rect) {
    number(milli(rect.x()));
    number(flippedY(rect.bottom()));
    number(milli(rect.width()));
    number(milli(rect.height()));
    op("re ");
}

void PdfContent::fillRect(const QRectF& rect) {
    endText();
    useFill();
    this->rect(rect);
    op("f\n");
}

void PdfContent::strokeRect(const QRectF& rect) {
    useStroke();
    this->rect(rect);
    op("S\n");
}

void PdfContent::line(const QPointF& from, const QPointF& to) {
    useStroke();
    number(milli(from.x()));
    number(flippedY(from.y()));
    op("m ");
    number(milli(to.x()));
    number(flippedY(to.y()));
    op("l S\n");
}

void PdfContent::beginText(double x, double baselineY, int font, double size) {
    if (!m_inText) {
        op("BT\n");
        m_inText = true;
        m_lineX = m_lineY = 0;
    }
    useFill();
    const qint64 fontSize = milli(size);
    if (font != m_font || fontSize != m_fontSize) {
        m_out += "/F";
        number(font * qint64{1000});
        number(fontSize);
        op("Tf\n");
        m_font = font;
        m_fontSize = fontSize;
    }
    // Td moves from the start of the previous line, so only differences are written.
    const qint64 px = milli(x), py = flippedY(baselineY);
    number(px - m_lineX);
    number(py - m_lineY);
    op("Td(");
    m_lineX = px;
    m_lineY = py;
}

namespace {

// The bytes a binary string escapes: the delimiters, the escape itself, and a carriage return, which a
// reader takes for a line end.
constexpr bool escaped(unsigned char byte) {
    return byte == '(' || byte == ')' || byte == '\\' || byte == '\r';
}

// Asked for two bytes of every glyph of a report: one table read.
constexpr auto escapeTable = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[size_t(byte)] = escaped(static_cast<unsigned char>(byte));
    return table;
}();

inline bool needsEscape(unsigned char byte) {
    return escapeTable[byte];
}

// Appends a byte at out, escaped when needed; returns the end.
inline char* putByte(char* out, unsigned char byte) {
    if (needsEscape(byte)) {
        *out++ = '\\';
        if (byte == '\r') {
            *out++ = 'r';
            return out;
        }
    }
    *out++ = char(byte);
    return out;
}

} // namespace

// Called for every text of every row: the codes are written straight into the buffer, with room for every
// byte escaped, and the buffer cut back to what was written.
void PdfContent::glyphs(double x, double baselineY, int font, double size, const quint16* ids, size_t count) {
    beginText(x, baselineY, font, size);
    const size_t start = m_out.size();
    m_out.resize(start + count * 4);
    char* out = m_out.data() + start;
    for (size_t i = 0; i < count; ++i) {
        out = putByte(out, static_cast<unsigned char>(ids[i] >> 8));
        out = putByte(out, static_cast<unsigned char>(ids[i] & 0xFF));
    }
    m_out.resize(size_t(out - m_out.data()));
    op(")Tj\n");
}

void PdfContent::image(int object, const QRectF& rect) {
    endText();
    op("q ");
    number(milli(rect.width()));
    op("0 0 ");
    number(milli(rect.height()));
    number(milli(rect.x()));
    number(flippedY(rect.bottom()));
    op("cm ");
    doXObject(object);
    op("Q\n");
}

// A form draws its text in the fill colour of the page at this point.
void PdfContent::form(int object) {
    endText();
    useFill();
    doXObject(object);
    op("\n");
}

void PdfContent::doXObject(int object) {
    m_out += "/X";
    number(object * qint64{1000});
    op("Do ");
}

void PdfContent::endText() {
    if (m_inText) {
        op("ET\n");
        m_inText = false;
    }
}

} // namespace zelvan::engine
