/*
 * Parses release version strings into four numbers plus an optional letter tail and orders them.
 * parse either fills a Version or rejects the text. isOlder compares the number arrays element by
 * element. Only when all four numbers match does it look at the tails, through compareTails, which
 * walks both tails in alternating digit and non-digit runs.
 */
#include "update/VersionOrder.h"

#include <QRegularExpression>
#include <array>
#include <optional>

namespace zelvan::update {

namespace {
struct Version {
    std::array<quint64, 4> numbers{};
    QString tail;
};

// Each number must fit in an unsigned 32-bit value; a larger one makes the whole version
// unreadable rather than clipped.
constexpr quint64 kLargestNumber = 4294967295;

std::optional<Version> parse(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?(?:[-_.+~]?([A-Za-z][A-Za-z0-9._+~-]*))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    Version version;
    for (int group = 1; group <= 4; ++group) {
        const QString digits = match.captured(group);
        bool ok = true;
        const quint64 number = digits.isEmpty() ? 0 : digits.toULongLong(&ok);
        if (!ok || number > kLargestNumber)
            return std::nullopt;
        version.numbers.at(size_t(group - 1)) = number;
    }
    version.tail = match.captured(5);
    return version;
}

// Natural order without regard to letter case: "rc2" before "rc10".
int compareTails(const QString& a, const QString& b) {
    static const QRegularExpression runs(QStringLiteral("\\d+|\\D+"));
    auto left = runs.globalMatch(a);
    auto right = runs.globalMatch(b);
    while (left.hasNext() && right.hasNext()) {
        const QString x = left.next().captured();
        const QString y = right.next().captured();
        // Two digit runs compare by value, so "rc2" before "rc10"; a digit run against a letter
        // run falls back to case-insensitive text.
        const bool numbers = x.front().isDigit() && y.front().isDigit();
        const int order = numbers
                              ? (x.toULongLong() < y.toULongLong() ? -1 : x.toULongLong() > y.toULongLong())
                              : x.compare(y, Qt::CaseInsensitive);
        if (order != 0)
            return order;
    }
    // When all shared runs are equal, the tail with runs left over comes later: "rc" before "rc1".
    return int(left.hasNext()) - int(right.hasNext());
}
} // namespace

namespace VersionOrder {

bool isReadable(const QString& version) {
    return parse(version).has_value();
}

bool isOlder(const QString& a, const QString& b) {
    const std::optional<Version> right = parse(b);
    if (!right)
        return false;
    // Checked only after b proved readable, so an empty a against an unreadable b still gives
    // false.
    if (a.trimmed().isEmpty())
        return true;
    const std::optional<Version> left = parse(a);
    if (!left)
        return false;
    if (left->numbers != right->numbers)
        return left->numbers < right->numbers;
    // With equal numbers a tail makes a version older: "1.0-beta" is older than "1.0"; two equal
    // versions without tails give false.
    if (left->tail.isEmpty() || right->tail.isEmpty())
        return !left->tail.isEmpty() && right->tail.isEmpty();
    return compareTails(left->tail, right->tail) < 0;
}

} // namespace VersionOrder

} // namespace zelvan::update
