#include "engine/TrueTypeSubset.h"

#include "engine/TrueTypeFont.h"

#include <QtEndian>
#include <array>

namespace zelvan::engine {

namespace {

// Sorted by tag, as the table directory must be. 'post' is cut to its header (no glyph names). No 'cmap':
// the PDF names glyphs by their numbers, and a font program of a CID font must not have one.
constexpr std::array<const char*, 12> keptTables = {"OS/2", "cvt ", "fpgm", "glyf", "head", "hhea",
                                                    "hmtx", "loca", "maxp", "name", "post", "prep"};

void appendU16(QByteArray& out, quint16 value) {
    const quint16 big = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&big), 2);
}

void appendU32(QByteArray& out, quint32 value) {
    const quint32 big = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&big), 4);
}

class GlyphSubset {
public:
    explicit GlyphSubset(const TrueTypeFont& font)
        : m_font(font), m_kept(static_cast<size_t>(font.glyphCount()), false) {}

    // Keeps the glyph and, through a work list rather than recursion (a damaged font may chain thousands
    // of composites), every glyph it is built from.
    void keep(quint16 glyph) {
        mark(glyph);
        while (!m_pending.empty()) {
            const quint16 next = m_pending.back();
            m_pending.pop_back();
            keepComponents(next);
        }
    }

    // The new glyf and loca tables.
    std::pair<QByteArray, QByteArray> tables() const {
        QByteArray glyf, loca;
        for (size_t glyph = 0; glyph < m_kept.size(); ++glyph) {
            appendLocation(loca, glyf.size());
            if (m_kept[glyph]) {
                glyf += m_font.glyphData(static_cast<quint16>(glyph));
                // Short locations count in pairs of bytes; long ones are kept at four for the readers.
                const int alignment = m_font.usesLongLoca() ? 4 : 2;
                glyf.append((alignment - glyf.size() % alignment) % alignment, '\0');
            }
        }
        appendLocation(loca, glyf.size());
        return {glyf, loca};
    }

private:
    void mark(quint16 glyph) {
        if (glyph < m_kept.size() && !m_kept[glyph]) {
            m_kept[glyph] = true;
            m_pending.push_back(glyph);
        }
    }

    // A composite glyph is drawn from other glyphs, which must come along.
    void keepComponents(quint16 glyph) {
        const BigEndianView outline = m_font.view(m_font.glyphData(glyph));
        if (outline.size() == 0 || outline.i16(0) >= 0)
            return;
        constexpr quint16 argsAreWords = 0x1, scale = 0x8, moreComponents = 0x20, xyScale = 0x40,
                          matrix = 0x80;
        qint64 at = 10;
        quint16 flags = moreComponents;
        while (flags & moreComponents) {
            flags = outline.u16(at);
            const quint16 component = outline.u16(at + 2);
            if (component >= m_kept.size())
                outline.fail(QStringLiteral("glyph %1 verwijst naar een onbekende glyph").arg(glyph));
            mark(component);
            at += 4 + ((flags & argsAreWords) ? 4 : 2);
            at += (flags & scale) ? 2 : (flags & xyScale) ? 4 : (flags & matrix) ? 8 : 0;
        }
    }

    void appendLocation(QByteArray& loca, qint64 offset) const {
        if (m_font.usesLongLoca())
            appendU32(loca, static_cast<quint32>(offset));
        else
            appendU16(loca, static_cast<quint16>(offset / 2));
    }

    const TrueTypeFont& m_font;
    std::vector<bool> m_kept;
    std::vector<quint16> m_pending;
};

quint32 checksum(QByteArrayView bytes) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        quint32 word = 0;
        for (qsizetype j = 0; j < 4; ++j)
            word = word << 8 | (i + j < bytes.size() ? static_cast<quint8>(bytes[i + j]) : 0u);
        sum += word;
    }
    return sum;
}

QByteArray fontFile(const std::vector<std::pair<const char*, QByteArray>>& tables) {
    const auto count = static_cast<quint16>(tables.size());
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    appendU32(file, 0x00010000);
    appendU16(file, count);
    appendU16(file, static_cast<quint16>(power * 16));
    appendU16(file, log2);
    appendU16(file, static_cast<quint16>(count * 16 - power * 16));
    qint64 offset = 12 + 16 * qint64{count};
    qint64 headOffset = 0;
    for (const auto& [tag, bytes] : tables) {
        file.append(tag, 4);
        appendU32(file, checksum(bytes));
        appendU32(file, static_cast<quint32>(offset));
        appendU32(file, static_cast<quint32>(bytes.size()));
        if (QByteArrayView(tag) == "head")
            headOffset = offset;
        offset += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& table : tables) {
        file += table.second;
        file.append((4 - file.size() % 4) % 4, '\0');
    }
    const quint32 adjustment = qToBigEndian(0xB1B0AFBA - checksum(file));
    file.replace(headOffset + 8, 4, reinterpret_cast<const char*>(&adjustment), 4);
    return file;
}

} // namespace

namespace TrueTypeSubset {

QByteArray build(const TrueTypeFont& font, const std::vector<quint16>& glyphs) {
    GlyphSubset subset(font);
    subset.keep(0);
    for (quint16 glyph : glyphs)
        subset.keep(glyph);
    auto [glyf, loca] = subset.tables();
    std::vector<std::pair<const char*, QByteArray>> tables;
    for (const char* tag : keptTables) {
        QByteArray bytes = font.table(tag).toByteArray();
        if (QByteArrayView(tag) == "glyf")
            bytes = glyf;
        else if (QByteArrayView(tag) == "loca")
            bytes = loca;
        else if (QByteArrayView(tag) == "head")
            bytes.replace(8, 4, QByteArray(4, '\0')); // checksum adjustment, set for the whole file
        else if (QByteArrayView(tag) == "post")
            bytes = QByteArray::fromHex("00030000") + bytes.mid(4, 28).leftJustified(28, '\0', true);
        if (!bytes.isEmpty())
            tables.emplace_back(tag, bytes);
    }
    return fontFile(tables);
}

} // namespace TrueTypeSubset

} // namespace zelvan::engine
