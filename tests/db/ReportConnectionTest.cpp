/*
 * Exercises ReportConnection, which connects through a named ODBC data source and rebuilds a fixed
 * list of parameter lines from DatabaseSettings at each connect. The tests check those seventeen
 * lines, a read through the fixture's SQLite data source, and logins against TdsServer instances
 * reached through FreeTDS data sources that addTdsDataSource writes into the fixture. A value
 * containing "};" must be refused before anything reaches the server, a Timeout entry in the data
 * source must bound both the connect and later queries, and an unknown data source must fail with
 * the driver manager's message.
 */
#include "db/ReportConnection.h"
#include "DbFixture.h"
#include "TdsServer.h"
#include "core/AppError.h"
#include "db/MainConnection.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace zelvan::core;
using namespace zelvan::db;

class ReportConnectionTest : public QObject {
    Q_OBJECT

    // A FreeTDS data source on the stand-in server, with further entries of its own. unixODBC keeps what
    // it read of odbc.ini for a while, by data source name, so every server gets a name of its own.
    static QString addTdsDataSource(const DbFixture& fixture, const TdsServer& server,
                                    const QStringList& entries = {}) {
        // The port differs for each running TdsServer, so each one gets its own data source name.
        const QString name = QStringLiteral("ZelvanTDS%1").arg(server.port());
        // Driver, server and port come first; a test's own entries, such as Timeout=2 or a
        // TDS_Version, follow them.
        fixture.addDataSource(name, QStringList{QStringLiteral("Driver=FreeTDS"),
                                                QStringLiteral("Server=127.0.0.1"),
                                                QStringLiteral("Port=%1").arg(server.port())} +
                                        entries);
        return name;
    }

private slots:
    void buildsTheSeventeenParameterLines() {
        // The server edit is set to "ignored" because no parameter line carries it.
        DatabaseSettings edits{QStringLiteral("ignored"), QStringLiteral("Zelvan"), QStringLiteral("sa"),
                               QStringLiteral("ge=heim"), QStringLiteral("ZelvanSQL")};
        ReportConnection connection([&] { return edits; });
        connection.rebuildConnectionString();
        // The order is part of the contract: QCOMPARE on the lists fails on any reordering. The
        // password goes last and keeps its own "=" unescaped after the first one.
        const QStringList expected{"USER NAME=sa",         "ODBC DSN=ZelvanSQL",
                                   "DATABASE NAME=Zelvan", "OPEN MODE=READ/WRITE",
                                   "SCHEMA CACHE SIZE=8",  "SQLQRYMODE=",
                                   "LANGDRIVER=",          "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
                                   "SCHEMA CACHE TIME=-1", "MAX ROWS=-1",
                                   "BATCH COUNT=200",      "ENABLE SCHEMA CACHE=FALSE",
                                   "SCHEMA CACHE DIR=",    "ENABLE BCD=FALSE",
                                   "ROWSET SIZE=20",       "BLOBS TO CACHE=64",
                                   "PASSWORD=ge=heim"};
        QCOMPARE(connection.params(), expected);
        // Rebuilt, not appended to, at every connect.
        edits.login = QStringLiteral("rapport");
        connection.rebuildConnectionString();
        // Still seventeen after a second rebuild, so the list is replaced each time rather than
        // extended.
        QCOMPARE(connection.params().size(), 17);
        QCOMPARE(connection.params().first(), QStringLiteral("USER NAME=rapport"));
    }

    // The server edit plays no part: the data source names the database.
    void opensTheDataSourceAndReadsATable() {
        DbFixture fixture;
        fixture.sqlite(
            QStringLiteral("insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam) values (1, 'Taxi Zelvan')"));
        DatabaseSettings edits = fixture.settings();
        // A server name that leads nowhere still connects, since only the data source name and
        // database are used.
        edits.server = QStringLiteral("nergens");
        edits.database = fixture.databasePath();
        ReportConnection connection([&] { return edits; });
        connection.open();
        QVERIFY(connection.connected());
        {
            QSqlQuery query(connection.database());
            QVERIFY(query.exec(QStringLiteral("select bdr_bedrijfsnaam from BEDRIJVEN where bdr_id=1")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("Taxi Zelvan"));
        }
        connection.close();
        QVERIFY(!connection.connected());
    }

    // Whatever the values hold, the login carries them exactly (the database, the last attribute, with
    // nothing after it) and no value changes another attribute. TDS 7.3 unless the data source names a
    // version itself.
    void dataSourceLoginCarriesTheValuesExactly_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("dataSourceEntry");
        QTest::addColumn<QString>("version");
        QTest::newRow("plain") << "sa"
                               << "geheim"
                               << "Zelvan"
                               << ""
                               << "730b0003";
        // Semicolons and braces would split or end an attribute if they were not quoted on the way
        // to the driver.
        QTest::newRow("semicolons and braces") << "s;a"
                                               << "{ge;Port=1}"
                                               << "Zel}van"
                                               << ""
                                               << "730b0003";
        QTest::newRow("words Qt's driver looks for") << "server=x"
                                                     << "DRIVER=y"
                                                     << "Zelvan"
                                                     << ""
                                                     << "730b0003";
        QTest::newRow("blanks") << " sa "
                                << "  "
                                << " Zelvan "
                                << ""
                                << "730b0003";
        QTest::newRow("data source's own version") << "sa"
                                                   << "geheim"
                                                   << "Zelvan"
                                                   << "TDS_Version=7.2"
                                                   << "72090002";
    }
    void dataSourceLoginCarriesTheValuesExactly() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, dataSourceEntry);
        DbFixture fixture;
        TdsServer server;
        QVERIFY(server.port() > 0);
        // "elders" as server is ignored; the data source written for this server decides where the
        // login goes.
        const DatabaseSettings edits{QStringLiteral("elders"), database, login, password,
                                     addTdsDataSource(fixture, server, QStringList{dataSourceEntry})};
        ReportConnection connection([&] { return edits; });
        connection.open();
        QVERIFY(connection.connected());
        QCOMPARE(server.logins().size(), 1);
        const QJsonObject received = server.logins().first();
        QCOMPARE(received[u"user"].toString(), login);
        QCOMPARE(received[u"password"].toString(), password);
        QCOMPARE(received[u"database"].toString(), database);
        // QTEST compares with the "version" column of the current data row, the version code
        // TdsServer recorded.
        QTEST(received[u"tds_version"].toString(), "version");
    }

    // A value that would end its attribute early and add one of its own is refused by its field.
    void valuesThatWouldRewriteTheConnectionAreRefused_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        // The "};" would close a braced value and let the rest add a Port attribute.
        QTest::newRow("port in password") << "sa"
                                          << "geheim};Port=1"
                                          << "\"Paswoord\" bevat \"};\"";
        // Here "};" would end the login early and name a different data source.
        QTest::newRow("data source in login") << "sa};DSN=Elders"
                                              << "geheim"
                                              << "\"Inlognaam\" bevat \"};\"";
    }
    void valuesThatWouldRewriteTheConnectionAreRefused() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        DbFixture fixture;
        TdsServer server;
        // An empty server edit is enough, since the data source alone says where to connect.
        const DatabaseSettings edits{
            {}, QStringLiteral("Zelvan"), login, password, addTdsDataSource(fixture, server)};
        ReportConnection connection([&] { return edits; });
        try {
            connection.open();
            QFAIL("opened with a rewritten connection");
        } catch (const AppError& error) {
            QFETCH(QString, refusal);
            QVERIFY2(error.message().startsWith(refusal), qPrintable(error.message()));
            // The refusal names the field but never shows the password.
            QVERIFY(!error.message().contains(QStringLiteral("geheim")));
        }
        QVERIFY(!connection.connected());
        // Nothing was sent, so TdsServer recorded no login at all.
        QVERIFY(server.logins().isEmpty());
    }

    // A data source's own statement time-out bounds the layouts' queries and the driver's statements
    // while connecting: a server silent after the login fails the connect, a query without an answer fails.
    void statementsAreBoundedByTheDataSourcesTimeout() {
        DbFixture fixture;
        TdsServer silent(TdsServer::Stall);
        const DatabaseSettings silentEdits{{},
                                           QStringLiteral("Zelvan"),
                                           QStringLiteral("sa"),
                                           QStringLiteral("geheim"),
                                           addTdsDataSource(fixture, silent, {QStringLiteral("Timeout=2")})};
        ReportConnection stalled([&] { return silentEdits; });
        // One clock spans both halves, the failed connect and the timed-out query.
        QElapsedTimer clock;
        clock.start();
        // Against the stalled server the statements run while connecting must time out, making
        // open() throw instead of hanging.
        QVERIFY_THROWS_EXCEPTION(AppError, stalled.open());
        QVERIFY(!stalled.connected());

        TdsServer server;
        const DatabaseSettings edits{{},
                                     QStringLiteral("Zelvan"),
                                     QStringLiteral("sa"),
                                     QStringLiteral("geheim"),
                                     addTdsDataSource(fixture, server, {QStringLiteral("Timeout=2")})};
        ReportConnection connection([&] { return edits; });
        connection.open();
        {
            QSqlQuery query(connection.database());
            // exec() returns false once the two-second time-out passes, rather than waiting out
            // the hour-long delay.
            QVERIFY(!query.exec(QStringLiteral("WAITFOR DELAY '01:00:00'")));
            QVERIFY2(query.lastError().databaseText().contains(QStringLiteral("Timeout expired")),
                     qPrintable(query.lastError().databaseText()));
        }
        // Both halves together finish within MainConnection's command time-out, so the data
        // source's shorter value was the one applied.
        QVERIFY(clock.elapsed() < MainConnection::CommandTimeoutSeconds * 1000);
    }

    void unknownDataSourceFailsWithTheDriverManagersMessage() {
        DbFixture fixture;
        DatabaseSettings edits = fixture.settings();
        // A data source name that no odbc.ini entry defines.
        edits.odbcDsn = QStringLiteral("BestaatNiet");
        ReportConnection connection([&] { return edits; });
        try {
            connection.open();
            QFAIL("opened an unknown data source");
        } catch (const AppError& error) {
            // The "[unixODBC]" tag shows the failure comes from the driver manager, before any
            // driver is loaded.
            QVERIFY2(error.message().contains(QStringLiteral("[unixODBC]")), qPrintable(error.message()));
        }
        QVERIFY(!connection.connected());
    }
};

QTEST_GUILESS_MAIN(ReportConnectionTest)
#include "ReportConnectionTest.moc"
