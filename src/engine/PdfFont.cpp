#include "engine/PdfFont.h"

#include "core/WinAnsi.h"
#include "engine/PdfOutput.h"
#include "engine/TrueTypeSubset.h"

#include <cmath>

namespace zelvan::engine {

namespace {

constexpr int firstCode = 32;

// A number for a PDF dictionary, at most three decimals.
QByteArray pdfNumber(double value) {
    return QByteArray::number(std::round(value * 1000) / 1000, 'g', 12);
}

} // namespace

PdfFont::PdfFont(TrueTypeFont font, int dictionaryObject)
    : m_font(std::move(font)), m_dictionaryObject(dictionaryObject), m_unitsPerEm(m_font.unitsPerEm()) {
    const double missingWidth = m_font.advance(0) * 1000 / m_unitsPerEm;
    for (int code = 0; code < 256; ++code) {
        const char16_t unicode = core::WinAnsi::unicode(static_cast<unsigned char>(code));
        const quint16 glyph = unicode == 0 ? 0 : m_font.glyph(unicode);
        const double exact = glyph == 0 ? missingWidth : m_font.advance(glyph) * 1000 / m_unitsPerEm;
        m_widths[static_cast<size_t>(code)] = std::round(exact * 1000) / 1000;
    }
}

double PdfFont::width(QStringView text) const {
    double total = 0;
    core::WinAnsi::forEachCode(text, [this, &total](unsigned char code) { total += m_widths[code]; });
    return total / 1000;
}

double PdfFont::width(QByteArrayView codes) const {
    double total = 0;
    for (char code : codes)
        total += m_widths[static_cast<unsigned char>(code)];
    return total / 1000;
}

// A subset's name starts with six capitals of its own, so that a reader never takes it for the whole font.
QByteArray PdfFont::embeddedName() const {
    quint64 hash = std::hash<PdfContent::UsedCodes>()(m_used);
    QByteArray tag(6, 'A');
    for (char& letter : tag) {
        letter = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag + '+' + m_font.postScriptName();
}

std::vector<quint16> PdfFont::usedGlyphs() const {
    std::vector<quint16> glyphs;
    for (size_t code = 0; code < m_used.size(); ++code) {
        const char16_t unicode = m_used[code] ? core::WinAnsi::unicode(static_cast<unsigned char>(code)) : 0;
        if (unicode != 0)
            glyphs.push_back(m_font.glyph(unicode));
    }
    return glyphs;
}

QByteArray PdfFont::descriptor(int fontFile) const {
    const auto units = [this](double value) { return pdfNumber(value * 1000 / m_unitsPerEm); };
    const std::array<int, 4> box = m_font.boundingBox();
    // Flags: 32 non-symbolic (the standard Latin set), 1 fixed pitch, 2 serif, 64 italic.
    const int flags = 32 | (m_font.isFixedPitch() ? 1 : 0) | (m_font.isSerif() ? 2 : 0) |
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

void PdfFont::write(PdfOutput& out) const {
    const int descriptorObject = out.reserveObject();
    const int fontFile = out.reserveObject();
    QByteArray widths;
    for (size_t code = firstCode; code < m_widths.size(); ++code)
        widths += pdfNumber(m_widths[code]) + (code % 16 == 15 ? "\n" : " ");
    out.beginObject(m_dictionaryObject);
    out << "<</Type /Font /Subtype /TrueType /BaseFont /" << embeddedName() << " /FirstChar 32 /LastChar 255"
        << " /Widths [" << widths << "] /Encoding /WinAnsiEncoding /FontDescriptor " << descriptorObject
        << " 0 R>>";
    out.endObject();
    out.beginObject(descriptorObject);
    out << descriptor(fontFile);
    out.endObject();
    const QByteArray program = TrueTypeSubset::build(m_font, usedGlyphs());
    out.writeStream(fontFile, QByteArray(" /Length1 " + QByteArray::number(program.size())), program, true);
}

} // namespace zelvan::engine
