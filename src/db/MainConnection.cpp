/*
 * Opens the named connection "ADO" on first use: open rebuilds the connection string from the
 * settings callback, and its Data Source chooses between FreeTDS ODBC attributes and a SQLite
 * file. For SQLite it registers a getdate() function backed by the given clock, so statements that
 * call getdate() run on both databases. execute opens, prepares, sets the ODBC statement timeout,
 * binds values converted by storable, and throws DriverError on failure. m_embedded, set by the
 * chosen connect path, tells storable and the callers which database is in use.
 */
#include "db/MainConnection.h"

#include "core/AppError.h"
#include "core/Clock.h"
#include "db/ConnectionString.h"
#include "db/DriverError.h"
#include "db/OdbcAttributes.h"
#include "db/TdsVersion.h"

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QUrl>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace zelvan::db {

namespace {
const QString SqlitePrefix = QStringLiteral("sqlite:");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The user data is the Clock passed at registration; when it is null, local system time is used.
// The format matches storable, so stored date-times and getdate() compare as text.
// SQLITE_TRANSIENT makes SQLite copy the bytes, because text is freed on return.
void getdate(sqlite3_context* context, int, sqlite3_value**) {
    const auto* clock = static_cast<const core::Clock*>(sqlite3_user_data(context));
    const QDateTime now = clock ? clock->now() : QDateTime::currentDateTime();
    const QByteArray text = now.toString(DateTimeFormat).toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The statement time-out is an attribute of the ODBC statement handle, which exists once prepared.
void setStatementTimeout(const QSqlQuery& query, int seconds) {
    // For drivers whose handle is not an SQLHANDLE, such as SQLite, this returns without effect.
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return;
    SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
    if (statement)
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
}
// A pair "TDS_Version=…" typed after the server name (as in "server;TDS_Version=7.4") chooses another
// protocol version than the standard one.
QString tdsVersionOf(const ConnectionString& parsed) {
    // Without the pair the standard version is used. A value that TdsVersion rejects stops the
    // connection with a message naming the allowed range.
    const QString version = parsed.value(QStringLiteral("TDS_Version")).trimmed();
    if (version.isEmpty())
        return TdsVersion::standard();
    if (!TdsVersion::valid(version))
        throw core::AppError(
            QStringLiteral("TDS_Version in de verbindingsreeks is geen protocolversie van SQL "
                           "Server (7.0 tot en met 7.4)"));
    return version;
}
} // namespace

MainConnection::MainConnection(std::function<DatabaseSettings()> settings, QString programFolder,
                               const core::Clock* databaseClock)
    : m_settings(std::move(settings)), m_programFolder(std::move(programFolder)),
      m_databaseClock(databaseClock), m_connection(QStringLiteral("ADO")) {}

void MainConnection::rebuildConnectionString() {
    m_connectionString = ConnectionString::build(m_settings());
}

void MainConnection::open() {
    // While connected, nothing is rebuilt, so edits typed since then apply only after close().
    if (connected())
        return;
    close();
    rebuildConnectionString();
    const ConnectionString parsed(m_connectionString);
    const QString dataSource = parsed.value(QStringLiteral("Data Source"));
    // Example: "sqlite:data/adm.db" gives the path "data/adm.db", which connectEmbedded takes
    // relative to the program folder.
    if (dataSource.startsWith(SqlitePrefix))
        connectEmbedded(dataSource.mid(SqlitePrefix.size()));
    else
        connectSqlServer(parsed);
}

OdbcAttributes MainConnection::sqlServerAttributes(const ConnectionString& parsed) {
    OdbcAttributes attributes;
    attributes.add(QStringLiteral("DRIVER"), QStringLiteral("FreeTDS"));
    // "host,port" is SQL Server's own notation for a port; FreeTDS takes the port apart and understands
    // "host\instance" itself.
    const QString dataSource = parsed.value(QStringLiteral("Data Source"));
    // Only the first comma splits: "host,1433" gives Server "host" and Port "1433".
    const qsizetype comma = dataSource.indexOf(QLatin1Char(','));
    if (comma >= 0)
        attributes
            .add(QStringLiteral("Server"), dataSource.left(comma).trimmed(),
                 DatabaseSettings::serverCaption())
            .add(QStringLiteral("Port"), dataSource.mid(comma + 1).trimmed(),
                 DatabaseSettings::serverCaption());
    else
        attributes.add(QStringLiteral("Server"), dataSource.trimmed(), DatabaseSettings::serverCaption());
    attributes
        .add(QStringLiteral("Database"), parsed.value(QStringLiteral("Initial Catalog")),
             DatabaseSettings::databaseCaption())
        .add(QStringLiteral("UID"), parsed.value(QStringLiteral("User ID")), DatabaseSettings::loginCaption())
        .add(QStringLiteral("PWD"), parsed.value(QStringLiteral("Password")),
             DatabaseSettings::passwordCaption())
        .add(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"))
        .add(QStringLiteral("TDS_Version"), tdsVersionOf(parsed))
        // Bounds the statements Qt's driver runs while connecting; ours carry their own time-outs.
        .add(QStringLiteral("Timeout"), QString::number(ConnectionTimeoutSeconds));
    return attributes;
}

void MainConnection::connectSqlServer(const ConnectionString& parsed) {
    // Set before connecting, so storable and embedded() describe this connection from here on.
    m_embedded = false;
    m_connection.addOdbc(sqlServerAttributes(parsed), ConnectionTimeoutSeconds);
    m_connection.open();
}

// A path without a leading "/" is appended to the program folder, which ends in "/": "data/x.db"
// becomes programFolder + "data/x.db".
void MainConnection::connectEmbedded(const QString& path) {
    m_embedded = true;
    // A plain file path: QDir would also take ":name" for an absolute resource path, and SQLite would take
    // ":memory:" for a new empty database.
    const QString file = QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : m_programFolder + path);
    // mode=rw: a missing file is an error instead of a new empty database.
    {
        QSqlDatabase db = m_connection.add(QStringLiteral("QSQLITE"));
        // Written as a file URL because QSQLITE_OPEN_URI makes SQLite read the name as a URI,
        // which is what lets "?mode=rw" work.
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        // The busy timeout is in milliseconds: 30 × 1000 = 30000.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(CommandTimeoutSeconds * 1000));
    }
    try {
        m_connection.open();
    } catch (const core::AppError& error) {
        // Appends the resolved file, so the message shows which file could not be opened.
        throw core::AppError(error.message() + QStringLiteral(" (") + file + QLatin1Char(')'));
    }
    const QVariant handle = m_connection.database().driver()->handle();
    // For QSQLITE the driver handle holds the sqlite3 pointer.
    sqlite3* sqlite = *static_cast<sqlite3* const*>(handle.constData());
    // SQLite's user data is a non-const void pointer; getdate only reads the clock through it.
    if (sqlite3_create_function(sqlite, "getdate", 0, SQLITE_UTF8, const_cast<core::Clock*>(m_databaseClock),
                                getdate, nullptr, nullptr) != SQLITE_OK) {
        // The message is taken before close(), because closing releases the handle that
        // sqlite3_errmsg reads from.
        const core::AppError error(QString::fromUtf8(sqlite3_errmsg(sqlite)));
        close();
        throw error;
    }
}

void MainConnection::close() {
    m_connection.close();
}

bool MainConnection::connected() const {
    return m_connection.connected();
}

QSqlQuery MainConnection::execute(const QString& sql, const QList<QPair<QString, QVariant>>& parameters,
                                  int timeoutSeconds) {
    open();
    QSqlQuery query(m_connection.database());
    // Forward-only: the returned query can be walked once with next().
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DriverError(query.lastError(), query.driver());
    setStatementTimeout(query, timeoutSeconds);
    // Callers name parameters without the colon; it is added here to match ":Name" in the SQL.
    for (const auto& [name, value] : parameters)
        query.bindValue(QLatin1Char(':') + name, storable(value));
    if (!query.exec())
        throw DriverError(query.lastError(), query.driver());
    return query;
}

// Only on the embedded database, and only for QDateTime values: a valid one becomes "yyyy-MM-dd
// HH:mm:ss" text, and an invalid one becomes a null QString, stored as NULL. Everything else
// passes through unchanged.
QVariant MainConnection::storable(const QVariant& value) const {
    if (!m_embedded || value.metaType().id() != QMetaType::QDateTime)
        return value;
    const QDateTime dateTime = value.toDateTime();
    return dateTime.isValid() ? QVariant(dateTime.toString(DateTimeFormat))
                              : QVariant(QMetaType::fromType<QString>());
}

} // namespace zelvan::db
