#include "db/NamedConnection.h"

#include "db/DriverError.h"
#include "db/OdbcAttributes.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <atomic>
#include <sql.h>
#include <sqlext.h>

namespace zelvan::db {

NamedConnection::NamedConnection(const QString& prefix) {
    // Connections are made on more than one thread.
    static std::atomic<int> counter{0};
    m_name = prefix + QStringLiteral("#%1").arg(++counter);
}

NamedConnection::~NamedConnection() {
    close();
}

QSqlDatabase NamedConnection::add(const QString& driver) {
    return QSqlDatabase::addDatabase(driver, m_name);
}

namespace {
// Qt's ODBC driver puts "DSN=" in front of a text that holds neither "DRIVER=" nor "SERVER=" (which a value
// may hold too); a text that names its data source itself is handed over so that it arrives unchanged.
QString textForQt(const QString& text) {
    const QString dsn = QStringLiteral("DSN=");
    const bool qtAddsDsn = !text.contains(QStringLiteral("DRIVER="), Qt::CaseInsensitive) &&
                           !text.contains(QStringLiteral("SERVER="), Qt::CaseInsensitive);
    return qtAddsDsn && text.startsWith(dsn, Qt::CaseInsensitive) ? text.mid(dsn.size()) : text;
}

bool odbcConnectionDead(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return false;
    SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.constData());
    SQLUINTEGER dead = SQL_CD_FALSE;
    return connection &&
           SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}
} // namespace

void NamedConnection::addOdbc(const OdbcAttributes& attributes, int loginTimeoutSeconds) {
    QSqlDatabase db = add(QStringLiteral("QODBC"));
    db.setDatabaseName(textForQt(attributes.text()));
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(loginTimeoutSeconds));
}

void NamedConnection::open() {
    QSqlDatabase db = database();
    if (!db.open())
        discard(db, DriverError(db.lastError()));
    // After the login Qt's ODBC driver runs statements of its own and ignores their failure: a server
    // that stopped answering leaves a connection that only looks open.
    if (odbcConnectionDead(db))
        discard(db,
                core::AppError(QStringLiteral("De databaseserver antwoordde na het aanmelden niet meer")));
}

void NamedConnection::discard(QSqlDatabase& db, const core::AppError& error) {
    // Qt removes a connection only when no handle to it is left.
    db = QSqlDatabase();
    close();
    throw error;
}

void NamedConnection::close() {
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool NamedConnection::connected() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

QSqlDatabase NamedConnection::database() const {
    return QSqlDatabase::database(m_name, false);
}

} // namespace zelvan::db
