#pragma once

#include "DbFixture.h"
#include "TdsServer.h"
#include "db/DatabaseSettings.h"

// The administration database on "SQL Server": the stand-in server over a SQLite file in the fixture's
// folder, made from the SQL Server table script, reached through FreeTDS by the main connection (the
// server edit) and by the report connection (a data source in the fixture's odbc.ini).
class SqlServerStandIn {
public:
    explicit SqlServerStandIn(const DbFixture& fixture, const QStringList& schemaScripts = {schema()})
        : m_database(fixture.folder() + QStringLiteral("sqlserver.db")), m_server(m_database, schemaScripts) {
        if (m_server.port() <= 0)
            qFatal("the TDS server did not start");
        fixture.addDataSource(dataSource(),
                              {QStringLiteral("Driver=FreeTDS"), QStringLiteral("Server=127.0.0.1"),
                               QStringLiteral("Port=%1").arg(m_server.port()),
                               QStringLiteral("TDS_Version=7.3"), QStringLiteral("ClientCharset=UTF-8")});
    }

    const TdsServer& server() const { return m_server; }
    // Edits for both connections; unixODBC keeps what it read of odbc.ini by name, so every server's
    // data source has a name of its own.
    zelvan::db::DatabaseSettings settings() const {
        return {m_server.address(), QStringLiteral("Zelvan"), QStringLiteral("sa"), QStringLiteral("geheim"),
                dataSource()};
    }
    QString dataSource() const { return QStringLiteral("ZelvanTDS%1").arg(m_server.port()); }
    QString databasePath() const { return m_database; }
    // Runs SQL text on the server's database file directly, around the server.
    QString sqlite(const QString& sql) const { return DbFixture::sqliteOn(m_database, sql); }

    static QString schema() { return DbFixture::sourceDir() + QStringLiteral("/sql/schema-sqlserver.sql"); }

private:
    QString m_database;
    TdsServer m_server;
};
