#include "update/VersionOrder.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace zelvan::update {

namespace {
std::optional<QList<qulonglong>> dottedNumbers(const QString& version) {
    if (version.isEmpty())
        return std::nullopt;
    QList<qulonglong> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong number = part.toULongLong(&ok);
        // toULongLong accepts a sign and blanks; a version part is digits only.
        if (!ok || part.isEmpty() || !part.front().isDigit() || !part.back().isDigit())
            return std::nullopt;
        parts.append(number);
    }
    return parts;
}
} // namespace

bool VersionOrder::isOlder(const QString& a, const QString& b) {
    const auto left = dottedNumbers(a);
    const auto right = dottedNumbers(b);
    if (!left || !right)
        return a < b;
    const qsizetype count = qMax(left->size(), right->size());
    for (qsizetype i = 0; i < count; ++i) {
        const qulonglong x = left->value(i, 0);
        const qulonglong y = right->value(i, 0);
        if (x != y)
            return x < y;
    }
    return false;
}

} // namespace zelvan::update
