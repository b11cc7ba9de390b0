/*
 * Parses a TrueType file kept in m_data into the metrics, advances, glyph outlines and Unicode
 * mapping a PDF needs. The constructor reads the tables in a fixed order, and each step leaves
 * fields the next ones use. m_hmtx, m_glyf and m_cmap are views into m_data and are valid only as
 * long as it is. Every read goes through a BigEndianView carrying the origin, and a failed check
 * calls its fail with a message.
 */
#include "engine/TrueTypeFont.h"

namespace zelvan::engine {

namespace {

// Packs four characters big-endian so a tag compares as one number with the directory's tags. It
// reads exactly four bytes, so a short tag is padded with spaces, as "cvt " is.
quint32 tagValue(const char* tag) {
    return quint32{static_cast<quint8>(tag[0])} << 24 | quint32{static_cast<quint8>(tag[1])} << 16 |
           quint32{static_cast<quint8>(tag[2])} << 8 | static_cast<quint8>(tag[3]);
}

// A PostScript name may hold printable ASCII except the PDF delimiters and white space.
QByteArray cleanPostScriptName(const QByteArray& name) {
    QByteArray clean;
    for (char c : name) {
        // char is signed here, so bytes of 0x80 and above are negative and dropped along with
        // controls and the space.
        if (c > ' ' && c < 0x7F && !QByteArrayView("[](){}<>/%#").contains(c))
            clean += c;
    }
    return clean;
}

} // namespace

TrueTypeFont::TrueTypeFont(QByteArray data, const QString& origin)
    : m_data(std::move(data)), m_origin(origin) {
    // Order matters: the directory fills m_tables for table(); readHead sets m_longLoca and
    // m_glyphCount before readGlyphLocations; readHorizontalMetrics sets m_ascender, which readOs2
    // falls back on.
    readTableDirectory();
    readHead();
    readHorizontalMetrics();
    readOs2();
    readPost();
    readName();
    readGlyphLocations();
    findUnicodeCmap();
}

// A linear search that takes the first entry with the tag; readTableDirectory already checked its
// bounds, so sliced stays inside m_data.
QByteArrayView TrueTypeFont::table(const char* tag) const {
    const quint32 wanted = tagValue(tag);
    for (const TableEntry& entry : m_tables) {
        if (entry.tag == wanted)
            return QByteArrayView(m_data).sliced(entry.offset, entry.length);
    }
    return {};
}

BigEndianView TrueTypeFont::requiredTable(const char* tag) const {
    const QByteArrayView bytes = table(tag);
    // A table of length zero counts as missing too.
    if (bytes.isEmpty())
        view(m_data).fail(QStringLiteral("de tabel '%1' ontbreekt").arg(QLatin1String(tag, 4)));
    return view(bytes);
}

void TrueTypeFont::readTableDirectory() {
    const BigEndianView file = view(m_data);
    const quint32 version = file.u32(0);
    if (version == tagValue("OTTO"))
        file.fail(QStringLiteral("het heeft PostScript-contouren (CFF), geen TrueType-contouren"));
    if (version != 0x00010000 && version != tagValue("true"))
        file.fail(QStringLiteral("het is geen TrueType-lettertype"));
    const int count = file.u16(4);
    for (int i = 0; i < count; ++i) {
        // A 12-byte header, then 16-byte records of tag, checksum (not read), offset and length.
        const qint64 record = 12 + 16 * i;
        TableEntry entry{file.u32(record), file.u32(record + 8), file.u32(record + 12)};
        file.sub(entry.offset, entry.length); // checks that the table lies inside the file
        m_tables.push_back(entry);
    }
    if (table("glyf").isEmpty())
        file.fail(QStringLiteral("de tabel 'glyf' ontbreekt: geen TrueType-contouren"));
}

void TrueTypeFont::readHead() {
    const BigEndianView head = requiredTable("head");
    m_unitsPerEm = head.u16(18);
    if (m_unitsPerEm < 16 || m_unitsPerEm > 16384)
        head.fail(QStringLiteral("ongeldige unitsPerEm %1").arg(m_unitsPerEm));
    m_bbox = {head.i16(36), head.i16(38), head.i16(40), head.i16(42)};
    // indexToLocFormat: 0 means short offsets, anything else long ones.
    m_longLoca = head.i16(50) != 0;
    m_glyphCount = requiredTable("maxp").u16(4);
}

void TrueTypeFont::readHorizontalMetrics() {
    const BigEndianView hhea = requiredTable("hhea");
    m_ascender = hhea.i16(4);
    m_descender = hhea.i16(6);
    m_lineGap = hhea.i16(8);
    m_metricCount = hhea.u16(34);
    const BigEndianView hmtx = requiredTable("hmtx");
    if (m_metricCount == 0)
        hmtx.fail(QStringLiteral("geen horizontale metriek"));
    // Only the numberOfHMetrics records of 4 bytes (advance, side bearing) are kept; advance()
    // clamps later glyphs to the last one.
    m_hmtx = hmtx.sub(0, 4 * qint64{m_metricCount}).bytes();
}

void TrueTypeFont::readOs2() {
    const QByteArrayView bytes = table("OS/2");
    if (bytes.isEmpty()) {
        m_capHeight = m_ascender;
        return;
    }
    const BigEndianView os2 = view(bytes);
    m_weightClass = os2.u16(4);
    const int familyClass = os2.u8(30);
    m_serif = familyClass >= 1 && familyClass <= 7;
    // sCapHeight exists only from OS/2 version 2 on.
    m_capHeight = os2.u16(0) >= 2 ? os2.i16(88) : m_ascender;
}

void TrueTypeFont::readPost() {
    const BigEndianView post = requiredTable("post");
    // A signed 16.16 fixed number: 0xFFF40000 gives -12.0.
    m_italicAngle = static_cast<qint32>(post.u32(4)) / 65536.0;
    m_fixedPitch = post.u32(12) != 0;
}

void TrueTypeFont::readName() {
    const QByteArrayView bytes = table("name");
    if (!bytes.isEmpty()) {
        const BigEndianView name = view(bytes);
        const int count = name.u16(2);
        const qint64 strings = name.u16(4);
        for (int i = 0; i < count && m_postScriptName.isEmpty(); ++i) {
            const qint64 record = 6 + 12 * i;
            // Only nameID 6, the PostScript name; the loop stops at the first record whose cleaned
            // text is not empty.
            if (name.u16(record + 6) != 6)
                continue;
            const int platform = name.u16(record);
            const BigEndianView text = name.sub(strings + name.u16(record + 10), name.u16(record + 8));
            QByteArray ascii;
            // Platforms 0 and 3 store UTF-16BE, so taking every second byte from 1 keeps the low
            // bytes: 00 41 00 72 gives "Ar".
            const int step = platform == 3 || platform == 0 ? 2 : 1;
            for (qint64 at = step - 1; at < text.size(); at += step)
                ascii += static_cast<char>(text.u8(at));
            m_postScriptName = cleanPostScriptName(ascii);
        }
    }
    if (m_postScriptName.isEmpty())
        view(m_data).fail(QStringLiteral("het lettertype heeft geen PostScript-naam"));
}

void TrueTypeFont::readGlyphLocations() {
    m_glyf = table("glyf");
    const BigEndianView loca = requiredTable("loca");
    // One more offset than glyphs: the last one ends the last glyph.
    m_glyphOffsets.resize(static_cast<size_t>(m_glyphCount) + 1);
    for (size_t i = 0; i < m_glyphOffsets.size(); ++i) {
        const auto at = static_cast<qint64>(i);
        // Short entries hold half the offset: 0x0120 means byte 0x240.
        const quint32 offset = m_longLoca ? loca.u32(4 * at) : 2 * quint32{loca.u16(2 * at)};
        // Offsets inside glyf and never decreasing, so every slice in glyphData has a length of
        // zero or more and stays inside glyf.
        if (offset > m_glyf.size() || (i > 0 && offset < m_glyphOffsets[i - 1]))
            loca.fail(QStringLiteral("ongeldige plaats van glyph %1").arg(i));
        m_glyphOffsets[i] = offset;
    }
}

// A table for every plane (format 12) is preferred; most fonts only have one for the BMP (format 4).
void TrueTypeFont::findUnicodeCmap() {
    const BigEndianView cmap = requiredTable("cmap");
    m_cmap = cmap.bytes();
    const int count = cmap.u16(2);
    for (int i = 0; i < count; ++i) {
        const qint64 record = 4 + 8 * i;
        const int platform = cmap.u16(record);
        const int encoding = cmap.u16(record + 2);
        const qint64 offset = cmap.u32(record + 4);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const int format = unicode ? cmap.u16(offset) : 0;
        // Format 12 replaces whatever was found before; format 4 is taken only while nothing is
        // found, so format 12 wins in either order.
        if (format == 12 || (format == 4 && m_cmapSubtable < 0)) {
            m_cmapSubtable = offset;
            m_cmapGroups = format == 12;
        }
    }
    if (m_cmapSubtable < 0)
        cmap.fail(QStringLiteral("geen Unicode-tekentabel (cmap formaat 4 of 12)"));
}

int TrueTypeFont::advance(quint16 glyph) const {
    // m_metricCount is at least 1 here, so index never goes below 0.
    const int index = qMin(int{glyph}, m_metricCount - 1);
    return view(m_hmtx).u16(4 * index);
}

QByteArrayView TrueTypeFont::glyphData(quint16 glyph) const {
    if (glyph >= m_glyphCount)
        return {};
    return m_glyf.sliced(m_glyphOffsets[glyph], m_glyphOffsets[glyph + 1u] - m_glyphOffsets[glyph]);
}

quint16 TrueTypeFont::glyph(char32_t unicode) const {
    // Format 4 cannot hold code points above 0xFFFF; a result beyond the glyph count becomes 0 as
    // well.
    const quint16 found = m_cmapGroups ? groupLookup(unicode) : unicode > 0xFFFF ? 0 : segmentLookup(unicode);
    return found < m_glyphCount ? found : 0;
}

quint16 TrueTypeFont::segmentLookup(char32_t unicode) const {
    const BigEndianView cmap = view(m_cmap);
    const qint64 sub = m_cmapSubtable;
    // segCountX2: the arrays of endCode, startCode, idDelta and idRangeOffset each hold that many
    // bytes, the first two parted by 2 padding bytes, and segment steps through them 2 bytes at a
    // time.
    const qint64 segments2 = cmap.u16(sub + 6);
    const qint64 ends = sub + 14;
    const qint64 starts = ends + segments2 + 2;
    const qint64 deltas = starts + segments2;
    const qint64 rangeOffsets = deltas + segments2;
    for (qint64 segment = 0; segment < segments2; segment += 2) {
        // End codes are sorted, so the first segment ending at or after the character is its only
        // candidate; a start above it means a gap.
        if (unicode > cmap.u16(ends + segment))
            continue;
        const quint16 start = cmap.u16(starts + segment);
        if (unicode < start)
            return 0;
        const quint16 delta = cmap.u16(deltas + segment);
        const quint16 rangeOffset = cmap.u16(rangeOffsets + segment);
        if (rangeOffset == 0)
            return static_cast<quint16>(unicode + delta);
        // idRangeOffset counts bytes from its own entry, so the glyph index lies at that entry's
        // position plus the offset plus 2 per character after start.
        const quint16 indexed = cmap.u16(rangeOffsets + segment + rangeOffset + 2 * (unicode - start));
        return indexed == 0 ? 0 : static_cast<quint16>(indexed + delta);
    }
    return 0;
}

// Groups of consecutive characters, sorted: a binary search.
quint16 TrueTypeFont::groupLookup(char32_t unicode) const {
    const BigEndianView cmap = view(m_cmap);
    const qint64 groups = m_cmapSubtable + 16;
    // numGroups at +12; from +16 each group is 12 bytes: first character, last character, first
    // glyph.
    qint64 low = 0, high = cmap.u32(m_cmapSubtable + 12);
    while (low < high) {
        const qint64 middle = (low + high) / 2;
        const qint64 group = groups + 12 * middle;
        if (unicode > cmap.u32(group + 4))
            low = middle + 1;
        else if (unicode < cmap.u32(group))
            high = middle;
        else {
            // For a group 0x41..0x5A starting at glyph 36, 'C' (0x43) gives 38.
            const quint32 glyph = cmap.u32(group + 8) + (unicode - cmap.u32(group));
            return glyph > 0xFFFF ? 0 : static_cast<quint16>(glyph);
        }
    }
    return 0;
}
} // namespace zelvan::engine
