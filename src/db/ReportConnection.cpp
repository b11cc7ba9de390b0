#include "db/ReportConnection.h"

#include "db/MainConnection.h"
#include "db/OdbcAttributes.h"
#include "db/OdbcDataSource.h"
#include "db/TdsVersion.h"

namespace zelvan::db {

namespace {
// A layout's query may read a year of rides: ten minutes bounds a server that stopped answering without
// cutting off a heavy report.
constexpr int kReportStatementTimeoutSeconds = 600;

// FreeTDS gets a protocol version and a bound on every statement, the layouts' queries included, unless
// the data source names its own.
void addFreeTdsBounds(OdbcAttributes& attributes, const OdbcDataSource& source) {
    if (!source.servedByFreeTds())
        return;
    if (source.entry("TDS_Version").isEmpty())
        attributes.add(QStringLiteral("TDS_Version"), TdsVersion::standard());
    if (source.entry("Timeout").isEmpty())
        attributes.add(QStringLiteral("Timeout"), QString::number(kReportStatementTimeoutSeconds));
}
} // namespace

ReportConnection::ReportConnection(std::function<DatabaseSettings()> settings)
    : m_settings(std::move(settings)), m_connection(QStringLiteral("RapportDatabase")) {}

void ReportConnection::rebuildConnectionString() {
    const DatabaseSettings settings = m_settings();
    m_params = QStringList{
        QStringLiteral("USER NAME=") + settings.login,
        QStringLiteral("ODBC DSN=") + settings.odbcDsn,
        QStringLiteral("DATABASE NAME=") + settings.database,
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("SQLQRYMODE="),
        QStringLiteral("LANGDRIVER="),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=64"),
        QStringLiteral("PASSWORD=") + settings.password,
    };
}

// The value of a parameter line; the first "=" ends the name, so values keep any "=" they hold.
QString ReportConnection::param(const QString& name) const {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : m_params)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

void ReportConnection::open() {
    close();
    rebuildConnectionString();
    const QString dataSource = param(QStringLiteral("ODBC DSN"));
    OdbcAttributes attributes;
    attributes.add(QStringLiteral("DSN"), dataSource, DatabaseSettings::odbcCaption())
        .add(QStringLiteral("UID"), param(QStringLiteral("USER NAME")), DatabaseSettings::loginCaption())
        .add(QStringLiteral("PWD"), param(QStringLiteral("PASSWORD")), DatabaseSettings::passwordCaption());
    // An empty name leaves the data source's own database in force.
    const QString database = param(QStringLiteral("DATABASE NAME"));
    if (!database.isEmpty())
        attributes.add(QStringLiteral("DATABASE"), database, DatabaseSettings::databaseCaption());
    addFreeTdsBounds(attributes, OdbcDataSource(dataSource));
    m_connection.addOdbc(attributes, MainConnection::ConnectionTimeoutSeconds);
    m_connection.open();
}

void ReportConnection::close() {
    m_connection.close();
}

bool ReportConnection::connected() const {
    return m_connection.connected();
}

QSqlDatabase ReportConnection::database() const {
    return m_connection.database();
}

} // namespace zelvan::db
