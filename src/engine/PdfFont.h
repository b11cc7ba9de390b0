#pragma once

#include "engine/TrueTypeFont.h"

#include <QByteArray>
#include <array>
#include <memory>
#include <vector>

namespace zelvan::engine {

class PdfOutput;

// A TrueType font as one PDF document uses it: a Unicode (CID) font whose codes are the font's own glyph
// numbers, the glyphs the document has shown so far with the character each stands for, and the objects
// that embed it (a subset of the font file and the map back to Unicode that makes the text extractable),
// written once at the end.
class PdfFont {
public:
    struct Glyph {
        quint16 id;      // 0: the font has no glyph for the character
        quint16 advance; // in font units
    };

    PdfFont(TrueTypeFont font, int dictionaryObject);

    const QString& origin() const { return m_font.origin(); }
    int dictionaryObject() const { return m_dictionaryObject; }
    // Per point of font size.
    double ascent() const { return m_font.ascender() / m_unitsPerEm; }
    double descent() const { return -m_font.descender() / m_unitsPerEm; }
    double lineGap() const { return m_font.lineGap() / m_unitsPerEm; }
    // Font units to points per point of size.
    double scale() const { return 1 / m_unitsPerEm; }

    // Looked up once per block of 256 characters, then a table read: called for every character of a report.
    Glyph glyph(char32_t unicode) {
        const auto& page = m_pages[unicode >> 8];
        return page ? (*page)[unicode & 0xFF] : fillPage(unicode);
    }
    // Marks a glyph as shown for the character; glyph 0 stands for a character no font has.
    void use(quint16 glyph, char32_t unicode) {
        if (m_unicodeOf[glyph] == 0)
            m_unicodeOf[glyph] = unicode;
    }

    void write(PdfOutput& out) const;

private:
    using Page = std::array<Glyph, 256>;

    Glyph fillPage(char32_t unicode);
    QByteArray embeddedName() const;
    std::vector<quint16> usedGlyphs() const;
    QByteArray descriptor(int fontFile) const;
    QByteArray widths() const;
    QByteArray toUnicode() const;

    TrueTypeFont m_font;
    int m_dictionaryObject;
    double m_unitsPerEm;
    std::vector<std::unique_ptr<Page>> m_pages; // by code point / 256, filled on first use
    std::vector<char32_t> m_unicodeOf;          // by glyph; 0 while the glyph is not shown
};

} // namespace zelvan::engine
