#pragma once

#include <QString>

namespace zelvan::update {

namespace VersionOrder {
// True when version a comes before version b. Two dotted numbers ("9.0.2.99", "9.0.2.100") are compared
// part by part as numbers, a missing part counting as 0; anything else falls back to the order of the
// text, in which an empty version comes before every other.
bool isOlder(const QString& a, const QString& b);
} // namespace VersionOrder

} // namespace zelvan::update
