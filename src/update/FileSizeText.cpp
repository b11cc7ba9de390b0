/*
 * Formats byte counts for the update windows. fixed divides by one unit, and automatic picks the
 * largest unit the size exceeds; both print through the default QLocale.
 */
#include "update/FileSizeText.h"

#include <QLocale>

namespace zelvan::update {

namespace {
constexpr qint64 kKibi = 1024;
constexpr qint64 kMebi = kKibi * 1024;
constexpr qint64 kGibi = kMebi * 1024;

QString number(qint64 value, const char* unit) {
    return QLocale().toString(value) + QLatin1Char(' ') + QLatin1String(unit);
}

// A fixed unit: nothing is "0", anything below one unit is "1".
QString fixed(qint64 size, qint64 one, const char* unit) {
    // Zero and negative sizes show 0. Any positive size below one unit is raised to 1, so 500
    // bytes in KB shows "1 KB".
    if (size <= 0)
        return number(0, unit);
    return number(qMax<qint64>(1, size / one), unit);
}

QString automatic(qint64 size) {
    // The comparisons are strict: exactly 1024 stays in bytes, 1025 becomes 1 KB and 1536 also
    // shows 1 KB.
    if (size > kGibi)
        return number(size / kGibi, "GB");
    if (size > kMebi)
        return number(size / kMebi, "MB");
    if (size > kKibi)
        return number(size / kKibi, "KB");
    // A negative size shows as 0 B.
    return number(qMax<qint64>(0, size), "B");
}
} // namespace

QString FileSizeText::format(qint64 size, TQdrAppUpdateFileSizeUnit unit) {
    switch (unit) {
    case TQdrAppUpdateFileSizeUnit::Auto:
        return automatic(size);
    case TQdrAppUpdateFileSizeUnit::Bytes:
        return fixed(size, 1, "B");
    case TQdrAppUpdateFileSizeUnit::KiloBytes:
        return fixed(size, kKibi, "KB");
    case TQdrAppUpdateFileSizeUnit::MegaBytes:
        return fixed(size, kMebi, "MB");
    case TQdrAppUpdateFileSizeUnit::GigaBytes:
        return fixed(size, kGibi, "GB");
    }
    // Reached only for a unit outside the listed cases.
    return {};
}

} // namespace zelvan::update
