#include "DbFixture.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <dlfcn.h>
#include <odbcinst.h>

using namespace zelvan::db;

namespace {
// The driver libraries live in the architecture's library folder, which the system's odbcinst.ini
// leaves implicit; our own configuration names them in full.
QString odbcDriver(const QString& file) {
    for (const QString& arch :
         QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu")}, QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/%1/odbc/%2").arg(arch, file);
        if (QFile::exists(path))
            return path;
    }
    qFatal("ODBC driver %s not installed", qPrintable(file));
}

} // namespace

DbFixture::DbFixture() {
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    writeOdbcConfiguration();
    sqlite(QStringLiteral(".read '%1/sql/schema-sqlite.sql'").arg(sourceDir()));
}

QString DbFixture::sourceDir() {
    return QStringLiteral(ZELVAN_SOURCE_DIR);
}

DatabaseSettings DbFixture::settings() const {
    return {QStringLiteral("sqlite:") + databaseName(), QStringLiteral("Zelvan"), QStringLiteral("sa"),
            QStringLiteral("geheim"), odbcDataSource()};
}

// Through unixODBC itself: it keeps what it read of odbc.ini for a while, and forgets it when written to.
void DbFixture::addDataSource(const QString& name, const QStringList& entries) const {
    for (const QString& entry : entries) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0 &&
            !SQLWritePrivateProfileString(name.toUtf8().constData(), entry.left(equals).toUtf8().constData(),
                                          entry.mid(equals + 1).toUtf8().constData(), "odbc.ini"))
            qFatal("cannot add data source %s", qPrintable(name));
    }
}

QString DbFixture::sqliteOn(const QString& file, const QStringList& commands) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-bail"), file} + commands);
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// unixODBC reads ODBCINI when a connection is made, so it must be set before the first one; it reads
// ODBCSYSINI once a process, so the drivers' odbcinst.ini lives in one folder for the whole test.
// unixODBC loads its configuration library on demand and unloads it after each connection; kept loaded, the
// blocks its globals still hold are not taken for leaks by the sanitizer build.
void DbFixture::writeOdbcConfiguration() const {
    static const QTemporaryDir drivers;
    if (!QFile::exists(drivers.filePath(QStringLiteral("odbcinst.ini"))))
        TestFiles::write(drivers.filePath(QStringLiteral("odbcinst.ini")),
                         QStringLiteral("[SQLite3]\nDriver=%1\n\n[FreeTDS]\nDriver=%2\n")
                             .arg(odbcDriver(QStringLiteral("libsqlite3odbc.so")),
                                  odbcDriver(QStringLiteral("libtdsodbc.so")))
                             .toUtf8());
    TestFiles::write(
        folder() + QStringLiteral("odbc.ini"),
        QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n").arg(odbcDataSource(), databasePath()).toUtf8());
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    qputenv("ODBCSYSINI", drivers.path().toUtf8());
    qputenv("ODBCINI", (folder() + QStringLiteral("odbc.ini")).toUtf8());
}
