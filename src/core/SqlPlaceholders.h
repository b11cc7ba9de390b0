#pragma once

#include <QString>
#include <QStringList>

namespace zelvan::core {

// The named placeholders (:name) of an SQL text, found outside quoted strings, quoted names and comments,
// and the same text with each of them replaced by a positional '?', so that every driver binds the values
// the same way and a name may occur more than once.
struct SqlPlaceholders {
    QString positionalSql;
    QStringList names; // one per '?', in order, as written

    static SqlPlaceholders scan(const QString& sql);
};

} // namespace zelvan::core
