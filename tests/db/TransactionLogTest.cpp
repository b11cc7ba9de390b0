#include "db/TransactionLog.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "SqlServerStandIn.h"
#include "core/ActivityLog.h"
#include "db/MainConnection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <optional>

using namespace zelvan::core;
using namespace zelvan::db;

class TransactionLogTest : public QObject {
    Q_OBJECT

private slots:
    void statement_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("values");
        // values is the VALUES list expected after the fixed prefix; the user number is 1 in every
        // row.
        QTest::newRow("plain") << 10 << "abc"
                               << "(1,10,20,30,40,50,'abc')";
        QTest::newRow("negative") << -5 << "abc"
                                  << "(1,-5,20,30,40,50,'abc')";
        QTest::newRow("empty remark") << 10 << ""
                                      << "(1,10,20,30,40,50,'')";
        // A single quote in the remark is doubled, as an SQL string literal requires.
        QTest::newRow("quote doubled") << 10 << "it's"
                                       << "(1,10,20,30,40,50,'it''s')";
    }
    void statement() {
        QFETCH(int, first);
        QFETCH(QString, remark);
        QFETCH(QString, values);
        // The prefix ends with two spaces before the values, so the comparison pins the exact
        // text.
        QCOMPARE(TransactionLog::statement(1, first, 20, 30, 40, 50, remark),
                 QStringLiteral("INSERT INTO TRANSACTIES (tra_gebruiker, tra_ritstaat, tra_rit, tra_wagen, "
                                "tra_chauffeur, tra_code, tra_opmerking) VALUES  ") +
                     values);
    }

    // The embedded database, and SQL Server through FreeTDS (the statement's text travels as Unicode).
    void writesTheRowStampedWithTheUserNumber_data() {
        QTest::addColumn<bool>("sqlServer");
        QTest::newRow("embedded") << false;
        QTest::newRow("SQL Server") << true;
    }
    void writesTheRowStampedWithTheUserNumber() {
        QFETCH(bool, sqlServer);
        DbFixture fixture;
        std::optional<SqlServerStandIn> server;
        if (sqlServer)
            server.emplace(fixture);
        MainConnection connection([&] { return server ? server->settings() : fixture.settings(); },
                                  fixture.folder());
        FakeClock clock;
        ActivityLog log(clock);
        // The lambda reads gebruiker by reference, so setting it to 8 between the writes must
        // stamp the second row with 8.
        int gebruiker = 7;
        TransactionLog transactions(connection, log, [&] { return gebruiker; });
        // A negative number, a quote, a semicolon, a comment marker and a euro sign in one remark
        // must all arrive as plain text.
        transactions.write(10, -20, 30, 40, 50, QStringLiteral("it's; -- klaar €"));
        gebruiker = 8;
        // A null QString remark must come back empty: nothing follows the last separator in the
        // expected output.
        transactions.write(1, 2, 3, 4, 5, QString());
        // An empty log means neither write failed; if lines are there, they are printed.
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
        const QString written =
            QStringLiteral("select tra_gebruiker, tra_ritstaat, tra_rit, tra_wagen, "
                           "tra_chauffeur, tra_code, tra_opmerking from TRANSACTIES order by tra_id");
        // The sqlite helper separates fields with "|" and rows with a newline.
        QCOMPARE(server ? server->sqlite(written) : fixture.sqlite(written),
                 QStringLiteral("7|10|-20|30|40|50|it's; -- klaar €\n8|1|2|3|4|5|"));
    }

    // A statement the server refuses: its error number and text reach the log, so an administrator can
    // look it up.
    void serverErrorShowsItsNumberInTheLog() {
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        // With the table gone, the server refuses the insert with error 208.
        server.sqlite(QStringLiteral("drop table TRANSACTIES"));
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        FakeClock clock;
        ActivityLog log(clock);
        TransactionLog transactions(connection, log, [] { return 1; });
        transactions.write(10, 20, 30, 40, 50, QStringLiteral("abc"));
        // The line carries FakeClock's time, the driver's message unchanged, and the error number
        // appended in brackets.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("09:05 - [FreeTDS][SQL Server]Invalid object name "
                                                         "'TRANSACTIES'. (SQL Server-fout 208)")});
    }

    void unreachableDatabaseGivesOneLogLine() {
        DbFixture fixture;
        DatabaseSettings edits = fixture.settings();
        // A sqlite: server naming a file that does not exist makes the connection fail to open.
        edits.server = QStringLiteral("sqlite:ontbreekt.db");
        MainConnection connection([&] { return edits; }, fixture.folder());
        FakeClock clock;
        ActivityLog log(clock);
        TransactionLog transactions(connection, log, [] { return 1; });
        transactions.write(10, 20, 30, 40, 50, QStringLiteral("abc"));
        // One failed write must give exactly one line, and that line must carry SQLite's own open
        // error.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(QStringLiteral("09:05 - unable to open database file")),
                 qPrintable(log.lines().first()));
    }

    // A server that accepts the connection and never answers costs one login time-out and one log line.
    void silentServerGivesOneLogLineAfterTheLoginTimeout() {
        DbFixture fixture;
        QTcpServer listener; // the kernel accepts; nobody here ever reads or answers
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        DatabaseSettings edits = fixture.settings();
        // The server is the loopback address with the listener's port after a comma.
        edits.server = QStringLiteral("127.0.0.1,%1").arg(listener.serverPort());
        MainConnection connection([&] { return edits; }, fixture.folder());
        FakeClock clock;
        ActivityLog log(clock);
        TransactionLog transactions(connection, log, [] { return 1; });
        transactions.write(10, 20, 30, 40, 50, QStringLiteral("abc"));
        // The write must wait out the login time-out and then log once. The stamp still comes from
        // FakeClock, not from the real time spent waiting.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(QStringLiteral("09:05 - ")), qPrintable(log.lines().first()));
        QVERIFY2(log.lines().first().contains(QStringLiteral("Timeout expired")),
                 qPrintable(log.lines().first()));
    }
};

QTEST_GUILESS_MAIN(TransactionLogTest)
#include "TransactionLogTest.moc"
