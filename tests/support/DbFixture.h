#pragma once

#include "db/DatabaseSettings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary program folder with an embedded database made from the real schema and an odbc.ini of its
// own with a data source on that database; the SQLite3 and FreeTDS drivers are named in an odbcinst.ini
// shared by the whole test.
class DbFixture {
public:
    DbFixture();

    // The program folder, ending in "/".
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // The database file, relative to the program folder.
    static QString databaseName() { return QStringLiteral("zelvan.db"); }
    QString databasePath() const { return folder() + databaseName(); }
    // Edits that select the embedded database.
    zelvan::db::DatabaseSettings settings() const;

    // Runs SQL text on the database through the sqlite3 command-line shell and returns its output.
    QString sqlite(const QString& sql) const { return sqliteOn(databasePath(), sql); }
    static QString sqliteOn(const QString& file, const QString& sql) {
        return sqliteOn(file, QStringList{sql});
    }
    // Runs each SQL text or dot command in turn, in one shell.
    static QString sqliteOn(const QString& file, const QStringList& commands);

    // Adds a data source to the fixture's odbc.ini: its name, then "key=value" entries.
    void addDataSource(const QString& name, const QStringList& entries) const;

    static QString sourceDir();
    static QString odbcDataSource() { return QStringLiteral("ZelvanTest"); }

private:
    void writeOdbcConfiguration() const;

    QTemporaryDir m_dir;
};
