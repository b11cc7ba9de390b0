#pragma once

#include "engine/PdfContent.h"
#include "engine/TrueTypeFont.h"

#include <QStringView>
#include <array>
#include <vector>

namespace zelvan::engine {

class PdfOutput;

// A TrueType font as one PDF document uses it: Windows-1252 codes, their widths, the codes the document
// has shown so far, and the objects that embed it (a subset of the font file), written once at the end.
class PdfFont {
public:
    PdfFont(TrueTypeFont font, int dictionaryObject);

    const QString& origin() const { return m_font.origin(); }
    int dictionaryObject() const { return m_dictionaryObject; }
    // Per point of font size.
    double ascent() const { return m_font.ascender() / m_unitsPerEm; }
    double descent() const { return -m_font.descender() / m_unitsPerEm; }
    double lineGap() const { return m_font.lineGap() / m_unitsPerEm; }

    // Widths per point of font size, as the PDF's /Widths give them to a viewer.
    double width(QStringView text) const;
    double width(QByteArrayView codes) const;

    PdfContent::UsedCodes& usedCodes() { return m_used; }
    void write(PdfOutput& out) const;

private:
    QByteArray embeddedName() const;
    std::vector<quint16> usedGlyphs() const;
    QByteArray descriptor(int fontFile) const;

    TrueTypeFont m_font;
    int m_dictionaryObject;
    double m_unitsPerEm;
    std::array<double, 256> m_widths{}; // in thousandths of the em, the unit of /Widths
    PdfContent::UsedCodes m_used;
};

} // namespace zelvan::engine
