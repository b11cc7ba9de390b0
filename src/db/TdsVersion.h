#pragma once

#include <QString>

namespace zelvan::db {

// The TDS protocol version of the FreeTDS connections. Left to choose one itself, FreeTDS tries one
// version after another, and against a server that accepts the connection but never answers it starts
// over after every login time-out, without end. SQL Server 2008 and every later version answer 7.3.
class TdsVersion {
public:
    static QString standard() { return QStringLiteral("7.3"); }
    // A version FreeTDS can ask a SQL Server for.
    static bool valid(const QString& version);
};

} // namespace zelvan::db
