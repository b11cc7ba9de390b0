/*
 * Checks a requested TDS version against the fixed list 7.0 to 7.4 by exact text, so "7.30" or "
 * 7.3" is rejected.
 */
#include "db/TdsVersion.h"

#include <QStringList>

namespace zelvan::db {

bool TdsVersion::valid(const QString& version) {
    static const QStringList versions{QStringLiteral("7.0"), QStringLiteral("7.1"), QStringLiteral("7.2"),
                                      QStringLiteral("7.3"), QStringLiteral("7.4")};
    return versions.contains(version);
}

} // namespace zelvan::db
