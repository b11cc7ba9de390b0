#include "engine/PdfFont.h"

#include "engine/PdfOutput.h"
#include "engine/TrueTypeSubset.h"

#include <QCryptographicHash>
#include <cmath>

namespace zelvan::engine {

namespace {

constexpr char32_t lastCodePoint = 0x10FFFF;
// A ToUnicode block holds at most this many entries.
constexpr size_t entriesPerBlock = 100;

// A number for a PDF dictionary, at most three decimals.
QByteArray pdfNumber(double value) {
    return QByteArray::number(std::round(value * 1000) / 1000, 'g', 12);
}

QByteArray hex4(quint32 value) {
    return QByteArray::number(value | 0x10000, 16).right(4).toUpper();
}

// A character as the UTF-16 the ToUnicode map gives: a surrogate pair beyond the BMP.
QByteArray utf16Hex(char32_t unicode) {
    if (unicode <= 0xFFFF)
        return hex4(unicode);
    const char32_t offset = unicode - 0x10000;
    return hex4(0xD800 + (offset >> 10)) + hex4(0xDC00 + (offset & 0x3FF));
}

} // namespace

PdfFont::PdfFont(TrueTypeFont font, int dictionaryObject)
    : m_font(std::move(font)), m_dictionaryObject(dictionaryObject), m_unitsPerEm(m_font.unitsPerEm()),
      m_pages((lastCodePoint >> 8) + 1), m_unicodeOf(size_t(std::max(m_font.glyphCount(), 1)), 0) {}

PdfFont::Glyph PdfFont::fillPage(char32_t unicode) {
    if (unicode > lastCodePoint)
        return {0, quint16(m_font.advance(0))};
    auto page = std::make_unique<Page>();
    const char32_t first = unicode & ~char32_t{0xFF};
    for (char32_t c = 0; c < 256; ++c) {
        const quint16 id = m_font.glyph(first + c);
        (*page)[c] = {id, quint16(m_font.advance(id))};
    }
    const Glyph found = (*page)[unicode & 0xFF];
    m_pages[unicode >> 8] = std::move(page);
    return found;
}

// A subset's name starts with six capitals of its own, so that a reader never takes it for the whole font.
QByteArray PdfFont::embeddedName() const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(m_unicodeOf.data()),
                                qsizetype(m_unicodeOf.size() * sizeof(char32_t))));
    const QByteArray digest = hash.result();
    QByteArray tag(6, 'A');
    for (int i = 0; i < 6; ++i)
        tag[i] = char('A' + quint8(digest[i]) % 26);
    return tag + '+' + m_font.postScriptName();
}

std::vector<quint16> PdfFont::usedGlyphs() const {
    std::vector<quint16> glyphs;
    for (size_t glyph = 0; glyph < m_unicodeOf.size(); ++glyph)
        if (m_unicodeOf[glyph] != 0)
            glyphs.push_back(quint16(glyph));
    return glyphs;
}

QByteArray PdfFont::descriptor(int fontFile) const {
    const auto units = [this](double value) { return pdfNumber(value * 1000 / m_unitsPerEm); };
    const std::array<int, 4> box = m_font.boundingBox();
    // Flags: 4 symbolic (its glyphs are named by number, not by a standard Latin set), 1 fixed pitch,
    // 2 serif, 64 italic.
    const int flags = 4 | (m_font.isFixedPitch() ? 1 : 0) | (m_font.isSerif() ? 2 : 0) |
                      (m_font.italicAngle() != 0 ? 64 : 0);
    // No font program states its stem width; this estimate from the weight class is the usual one.
    const int weight = qBound(0, m_font.weightClass() - 50, 900);
    const int stemV = 10 + 220 * weight * weight / (900 * 900);
    return "<</Type /FontDescriptor /FontName /" + embeddedName() + " /Flags " + QByteArray::number(flags) +
           " /FontBBox [" + units(box[0]) + ' ' + units(box[1]) + ' ' + units(box[2]) + ' ' + units(box[3]) +
           "] /ItalicAngle " + pdfNumber(m_font.italicAngle()) + " /Ascent " + units(m_font.ascender()) +
           " /Descent " + units(m_font.descender()) + " /CapHeight " + units(m_font.capHeight()) +
           " /StemV " + QByteArray::number(stemV) + " /FontFile2 " + QByteArray::number(fontFile) + " 0 R>>";
}

// The widths of the shown glyphs, runs of consecutive glyph numbers sharing one list: "3 [278 278] 19 [556]".
QByteArray PdfFont::widths() const {
    QByteArray list;
    const std::vector<quint16> glyphs = usedGlyphs();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const bool startsRun = i == 0 || glyphs[i - 1] + 1 != glyphs[i];
        if (startsRun)
            list += (i == 0 ? "" : "]\n") + QByteArray::number(glyphs[i]) + " [";
        else
            list += ' ';
        list += pdfNumber(m_font.advance(glyphs[i]) * 1000 / m_unitsPerEm);
    }
    return glyphs.empty() ? list : list + ']';
}

// The character each glyph stands for, so that text comes out of the PDF as it went in.
QByteArray PdfFont::toUnicode() const {
    const std::vector<quint16> glyphs = usedGlyphs();
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t first = 0; first < glyphs.size(); first += entriesPerBlock) {
        const size_t count = std::min(entriesPerBlock, glyphs.size() - first);
        map += QByteArray::number(qulonglong(count)) + " beginbfchar\n";
        for (size_t i = first; i < first + count; ++i)
            map += '<' + hex4(glyphs[i]) + "> <" + utf16Hex(m_unicodeOf[glyphs[i]]) + ">\n";
        map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

void PdfFont::write(PdfOutput& out) const {
    const int cidFont = out.reserveObject();
    const int descriptorObject = out.reserveObject();
    const int fontFile = out.reserveObject();
    const int unicodeMap = out.reserveObject();
    const QByteArray name = embeddedName();
    out.beginObject(m_dictionaryObject);
    out << "<</Type /Font /Subtype /Type0 /BaseFont /" << name << " /Encoding /Identity-H /DescendantFonts ["
        << cidFont << " 0 R] /ToUnicode " << unicodeMap << " 0 R>>";
    out.endObject();
    out.beginObject(cidFont);
    out << "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" << name
        << " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor "
        << descriptorObject << " 0 R /CIDToGIDMap /Identity /DW "
        << pdfNumber(m_font.advance(0) * 1000 / m_unitsPerEm) << " /W [" << widths() << "]>>";
    out.endObject();
    out.beginObject(descriptorObject);
    out << descriptor(fontFile);
    out.endObject();
    const QByteArray program = TrueTypeSubset::build(m_font, usedGlyphs());
    out.writeStream(fontFile, QByteArray(" /Length1 " + QByteArray::number(program.size())), program, true);
    out.writeStream(unicodeMap, {}, toUnicode(), true);
}

} // namespace zelvan::engine
