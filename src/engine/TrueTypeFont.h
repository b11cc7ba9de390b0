#pragma once

#include "engine/BigEndianView.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace zelvan::engine {

// The parts of a TrueType font file that a PDF needs: its metrics, the advance widths of its glyphs, the
// glyph of each character (Unicode cmap) and its tables for embedding. Every offset in the file is
// checked; a damaged or unsupported file throws AppError naming the file.
class TrueTypeFont {
public:
    TrueTypeFont(QByteArray data, const QString& origin);

    const QByteArray& data() const { return m_data; }
    const QString& origin() const { return m_origin; }
    // The table with this four-letter tag; empty when the font has none.
    QByteArrayView table(const char* tag) const;
    BigEndianView view(QByteArrayView bytes) const { return BigEndianView(bytes, m_origin); }

    int unitsPerEm() const { return m_unitsPerEm; }
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; } // negative below the baseline
    int lineGap() const { return m_lineGap; }
    std::array<int, 4> boundingBox() const { return m_bbox; }
    int capHeight() const { return m_capHeight; }
    int weightClass() const { return m_weightClass; }
    double italicAngle() const { return m_italicAngle; }
    bool isFixedPitch() const { return m_fixedPitch; }
    bool isSerif() const { return m_serif; }
    bool usesLongLoca() const { return m_longLoca; }
    int glyphCount() const { return m_glyphCount; }
    const QByteArray& postScriptName() const { return m_postScriptName; }

    int advance(quint16 glyph) const;
    // The outline of a glyph in the glyf table; empty for a glyph without one (a space).
    QByteArrayView glyphData(quint16 glyph) const;
    // The glyph of a character (a Unicode code point); 0 (the missing glyph) when the font has none.
    quint16 glyph(char32_t unicode) const;

private:
    struct TableEntry {
        quint32 tag;
        qint64 offset;
        qint64 length;
    };

    BigEndianView requiredTable(const char* tag) const;
    void readTableDirectory();
    void readHead();
    void readHorizontalMetrics();
    void readOs2();
    void readPost();
    void readName();
    void readGlyphLocations();
    void findUnicodeCmap();
    quint16 segmentLookup(char32_t unicode) const; // cmap format 4: the BMP
    quint16 groupLookup(char32_t unicode) const;   // cmap format 12: every plane

    QByteArray m_data;
    QString m_origin;
    std::vector<TableEntry> m_tables;
    int m_unitsPerEm = 1000;
    int m_ascender = 0;
    int m_descender = 0;
    int m_lineGap = 0;
    std::array<int, 4> m_bbox{};
    int m_capHeight = 0;
    int m_weightClass = 400;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;
    bool m_serif = false;
    bool m_longLoca = false;
    int m_glyphCount = 0;
    int m_metricCount = 0;
    QByteArrayView m_hmtx;
    QByteArrayView m_glyf;
    std::vector<quint32> m_glyphOffsets; // from loca: glyph i is [i, i + 1) in glyf
    QByteArrayView m_cmap;
    qint64 m_cmapSubtable = -1;
    bool m_cmapGroups = false; // format 12 rather than 4
    QByteArray m_postScriptName;
};

} // namespace zelvan::engine
