/*
 * Maps between Unicode and Windows-1252 codes. Printable ASCII and 0xA0..0xFF map to themselves.
 * The 32 codes 0x80..0x9F go through a table whose zero entries mark undefined codes, and a copy
 * of its 27 nonzero entries, sorted by Unicode, serves the reverse search. encode applies the
 * per-character mapping through forEachCode.
 */
#include "core/WinAnsi.h"

#include <algorithm>
#include <array>

namespace zelvan::core {

namespace {

// Where Windows-1252 differs from Latin-1: the printable characters it puts at 0x80..0x9F.
constexpr std::array<char16_t, 32> upperControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct Entry {
    char16_t unicode;
    unsigned char code;
};

// The same characters sorted by Unicode, for the reverse look-up.
std::array<Entry, 27> sortedUpperRange() {
    std::array<Entry, 27> entries{};
    size_t n = 0;
    for (size_t i = 0; i < upperControlRange.size(); ++i) {
        if (upperControlRange[i] != 0)
            entries[n++] = {upperControlRange[i], static_cast<unsigned char>(0x80 + i)};
    }
    std::sort(entries.begin(), entries.end(), [](Entry a, Entry b) { return a.unicode < b.unicode; });
    return entries;
}

const std::array<Entry, 27> byUnicode = sortedUpperRange();

} // namespace

namespace WinAnsi {

unsigned char code(char16_t unicode) {
    // Control characters, line breaks and tabs included, are in neither range nor the table, so
    // they come out as '?' like any other unmapped character.
    if ((unicode >= 0x20 && unicode < 0x7F) || (unicode >= 0xA0 && unicode <= 0xFF))
        return static_cast<unsigned char>(unicode);
    // Binary search over the sorted entries; only an exact Unicode match yields a code.
    auto it = std::lower_bound(byUnicode.begin(), byUnicode.end(), unicode,
                               [](Entry e, char16_t u) { return e.unicode < u; });
    return it != byUnicode.end() && it->unicode == unicode ? it->code : unmappable;
}

char16_t unicode(unsigned char code) {
    if ((code >= 0x20 && code < 0x7F) || code >= 0xA0)
        return code;
    // Below 0x20 and at 0x7F the result is 0, the same as for the table's undefined slots.
    return code >= 0x80 && code < 0xA0 ? upperControlRange[code - 0x80] : 0;
}

} // namespace WinAnsi

namespace WinAnsi {

QByteArray encode(QStringView text) {
    QByteArray codes;
    codes.reserve(text.size());
    forEachCode(text, [&codes](unsigned char c) { codes += static_cast<char>(c); });
    return codes;
}

} // namespace WinAnsi

} // namespace zelvan::core
