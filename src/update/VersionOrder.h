#pragma once

#include <QString>

namespace zelvan::update {

// The order of release versions, as the update check compares them (examples in the README):
// - a version is one to four numbers joined by dots (a missing number counts as 0), each at most
//   4294967295, optionally followed by a tail that starts with a letter, directly or after one of
//   "-", "_", ".", "+", "~" ("1.0.0.10a", "1.0.0.9-hotfix"); white space around it is ignored;
// - the numbers decide; only when they are all equal does the tail count: no tail is newer than any tail,
//   and two tails compare without regard to letter case, runs of digits by their value;
// - anything else (a fifth number, a leading "v", an epoch "1:") is unreadable and never newer.
namespace VersionOrder {
// True when version a comes before version b. An empty a comes before every readable b, so that a running
// installation without a database-script version needs any version a release names.
bool isOlder(const QString& a, const QString& b);
// Whether the text is a version by the rule above.
bool isReadable(const QString& version);
} // namespace VersionOrder

} // namespace zelvan::update
