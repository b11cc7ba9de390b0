#pragma once

#include <QString>

namespace zelvan::db {

// The database edits of the settings tab, as typed. Both connections are rebuilt from them at every connect.
struct DatabaseSettings {
    QString server;   // xLoginServer
    QString database; // xLoginDatabase
    QString login;    // xLoginSQL
    QString password; // xPaswoordSQL
    QString odbcDsn;  // xODBC

    // The captions of these edits on the settings tab, by which a message names a value.
    static QString serverCaption() { return QStringLiteral("SQL server"); }
    static QString databaseCaption() { return QStringLiteral("Database"); }
    static QString loginCaption() { return QStringLiteral("Inlognaam"); }
    static QString passwordCaption() { return QStringLiteral("Paswoord"); }
    static QString odbcCaption() { return QStringLiteral("ODBC"); }
};

} // namespace zelvan::db
