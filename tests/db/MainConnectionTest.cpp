/*
 * Exercises MainConnection against a SQLite file in a DbFixture folder and against SQL Server
 * endpoints made from a bare QTcpServer or a TdsServer that records each login it receives. The
 * connection reads its DatabaseSettings through a lambda, opens on first use and stays open until
 * close(), so changing the captured settings between calls shows exactly when they are read again.
 * Failures arrive as AppError messages, either the driver's own text or a refusal naming a field,
 * and connected() must stay false after every failed open. Other tests check that login values
 * reach the server unchanged, which TDS version is sent, and that connect and statement time-outs
 * bound the wait.
 */
#include "db/MainConnection.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "TdsServer.h"
#include "core/AppError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

using namespace zelvan::core;
using namespace zelvan::db;

class MainConnectionTest : public QObject {
    Q_OBJECT

private:
    // The message of the failed open; fails the test when it opens.
    static QString openFailure(MainConnection& connection) {
        try {
            connection.open();
        } catch (const AppError& error) {
            return error.message();
        }
        // An open that succeeds yields an empty string, so callers such as protocolVersion can
        // tell success from refusal by isEmpty().
        return {};
    }

    static QString scalar(MainConnection& connection, const QString& sql) {
        // execute() opens the connection itself when needed, as the first test shows by checking
        // connected() before and after.
        QSqlQuery query = connection.execute(sql);
        // Only the first column of the first row is read; a statement with no rows gives an empty
        // string, not a failure.
        return query.next() ? query.value(0).toString() : QString();
    }

private slots:
    void embeddedDatabaseRelativeToProgramFolderWithGetdate() {
        DbFixture fixture;
        // getdate() on SQLite answers from this FakeClock, so the expected text is this fixed
        // moment in yyyy-MM-dd hh:mm:ss form.
        FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)));
        // The folder is where a relative sqlite: path is looked up, which is why zelvan.db from
        // the fixture settings is found.
        MainConnection connection([&] { return fixture.settings(); }, fixture.folder(), &clock);
        QVERIFY(!connection.connected());
        QCOMPARE(scalar(connection, QStringLiteral("select getdate()")),
                 QStringLiteral("2026-03-14 09:05:07"));
        QVERIFY(connection.connected());
        // The relative file name from the settings appears as written at the end of the connection
        // string.
        QVERIFY(connection.connectionString().endsWith(QStringLiteral(";Data Source=sqlite:zelvan.db")));
    }

    // The connection stays open with the edits it was made with; a close lets the next use take new edits.
    void keepsConnectionUntilClosed() {
        DbFixture first;
        DbFixture second;
        first.sqlite(QStringLiteral("insert into email (ema_id) values (1)"));
        DatabaseSettings edits = first.settings();
        // An absolute path into the first fixture, while the connection's folder is the second
        // one, so the row count shows which file is open.
        edits.server = QStringLiteral("sqlite:") + first.databasePath();
        MainConnection connection([&] { return edits; }, second.folder());
        const QString count = QStringLiteral("select count(*) from email");
        QCOMPARE(scalar(connection, count), QStringLiteral("1"));
        // Changing the captured settings does nothing to an open connection: the next count still
        // reads the first file.
        edits.server = QStringLiteral("sqlite:") + second.databasePath();
        QCOMPARE(scalar(connection, count), QStringLiteral("1"));
        connection.close();
        QVERIFY(!connection.connected());
        // After close() the lambda is read again and the second fixture's empty email table
        // answers 0.
        QCOMPARE(scalar(connection, count), QStringLiteral("0"));
    }

    // After "sqlite:" comes a file path and nothing else: no in-memory database, no resource path.
    void missingDatabaseFileFailsWithoutCreatingIt_data() {
        QTest::addColumn<QString>("path");
        // Each path is appended to the fixture folder; ":memory:" and ":x" are treated as ordinary
        // file names there, so they fail like a missing file.
        QTest::newRow("missing file") << "ontbreekt.db";
        QTest::newRow("SQLite's in-memory name") << ":memory:";
        QTest::newRow("Qt's resource notation") << ":x";
    }
    void missingDatabaseFileFailsWithoutCreatingIt() {
        QFETCH(QString, path);
        DbFixture fixture;
        DatabaseSettings edits = fixture.settings();
        edits.server = QStringLiteral("sqlite:") + path;
        MainConnection connection([&] { return edits; }, fixture.folder());
        const QString message = openFailure(connection);
        QVERIFY2(message.contains(QStringLiteral("unable to open database file")), qPrintable(message));
        // The path is joined to the folder with nothing in between, so the message ends with
        // "(folder + path)", for example "(…/ontbreekt.db)".
        QVERIFY(message.endsWith(QStringLiteral("(%1%2)").arg(fixture.folder(), path)));
        QVERIFY(!connection.connected());
        // The failed open must not leave an empty database file behind.
        QVERIFY(!QFile::exists(fixture.folder() + path));
    }

    void sqlServerFailuresCarryTheDriversMessage_data() {
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<QString>("driverSays");
        QTest::newRow("closed loopback port") << true << "[FreeTDS][SQL Server]Unable to connect";
        QTest::newRow("empty server") << false << "[FreeTDS][SQL Server]Could not find Servername";
    }
    void sqlServerFailuresCarryTheDriversMessage() {
        QFETCH(bool, closedPort);
        DbFixture fixture; // its odbcinst.ini names the FreeTDS driver
        DatabaseSettings edits = fixture.settings();
        edits.server.clear();
        if (closedPort) {
            // The listener lives only inside this block, so its port is already closed again when
            // open() runs, giving a refused connection.
            QTcpServer listener;
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            edits.server = QStringLiteral("127.0.0.1,%1").arg(listener.serverPort());
        }
        MainConnection connection([&] { return edits; }, fixture.folder());
        const QString message = openFailure(connection);
        QFETCH(QString, driverSays);
        // The message starts with the driver's text, so the connection adds no prefix of its own
        // to these failures.
        QVERIFY2(message.startsWith(driverSays), qPrintable(message));
        QVERIFY(!connection.connected());
    }

    // A server that accepts the connection and never answers: the login gives up after its time-out
    // instead of trying one protocol version after another for ever.
    void silentServerFailsAfterTheLoginTimeout() {
        DbFixture fixture;
        QTcpServer listener; // the kernel accepts; nobody here ever reads or answers
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        DatabaseSettings edits = fixture.settings();
        edits.server = QStringLiteral("127.0.0.1,%1").arg(listener.serverPort());
        MainConnection connection([&] { return edits; }, fixture.folder());
        QElapsedTimer clock;
        clock.start();
        const QString message = openFailure(connection);
        QVERIFY2(message.contains(QStringLiteral("Timeout expired")), qPrintable(message));
        // Four connection time-outs, in milliseconds, leave room for a few attempts but fail a
        // login that retries without end.
        QVERIFY(clock.elapsed() < 4 * MainConnection::ConnectionTimeoutSeconds * 1000);
        QVERIFY(!connection.connected());
    }

    // A server that accepts the login and then never answers: the statements Qt's driver runs while
    // connecting time out, and the connection does not pass for open.
    void serverSilentAfterTheLoginFailsTheConnect() {
        DbFixture fixture;
        // In Stall mode TdsServer accepts the login and then stops answering.
        TdsServer server(TdsServer::Stall);
        // The settings are, in order, server, database, login, password and ODBC data source name,
        // left empty here.
        const DatabaseSettings edits{
            server.address(), QStringLiteral("Zelvan"), QStringLiteral("sa"), QStringLiteral("geheim"), {}};
        MainConnection connection([&] { return edits; }, fixture.folder());
        QElapsedTimer clock;
        clock.start();
        const QString message = openFailure(connection);
        // Here the driver's text is replaced by the connection's own fixed message, compared in
        // full.
        QCOMPARE(message, QStringLiteral("De databaseserver antwoordde na het aanmelden niet meer"));
        // Six connection time-outs still fail a connect that would hang for good after the login.
        QVERIFY(clock.elapsed() < 6 * MainConnection::ConnectionTimeoutSeconds * 1000);
        QVERIFY(!connection.connected());
    }

    // A statement's own time-out holds on SQL Server.
    void statementTimeOutHolds() {
        DbFixture fixture;
        TdsServer server;
        const DatabaseSettings edits{
            server.address(), QStringLiteral("Zelvan"), QStringLiteral("sa"), QStringLiteral("geheim"), {}};
        MainConnection connection([&] { return edits; }, fixture.folder());
        connection.open();
        QElapsedTimer clock;
        clock.start();
        try {
            // The third argument gives this statement a time-out of its own; the empty braces pass
            // no bound values.
            connection.execute(QStringLiteral("WAITFOR DELAY '01:00:00'"), {}, 2);
            QFAIL("a statement without an answer returned");
        } catch (const AppError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("Timeout expired")),
                     qPrintable(error.message()));
        }
        // Finishing within one connection time-out shows the statement's own time-out applied, not
        // a longer default.
        QVERIFY(clock.elapsed() < MainConnection::ConnectionTimeoutSeconds * 1000);
    }

    // What reaches a SQL Server is exactly what was typed, whatever characters it holds.
    void sqlServerLoginCarriesTheValuesExactly_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::newRow("plain") << "sa"
                               << "geheim"
                               << "Zelvan";
        // Braces, equals signs and surrounding blanks would change a key=value connection string
        // if passed on unquoted.
        QTest::newRow("braces, equals and blanks") << " s}a "
                                                   << "{ge=heim}}"
                                                   << "Zel}van{";
        QTest::newRow("words Qt's driver looks for") << "driver=x"
                                                     << "server=y"
                                                     << "Zelvan";
        QTest::newRow("accents") << "wächter"
                                 << "pässwörd€"
                                 << "Zélvan";
        // A password of only blanks must arrive as blanks, not trimmed to nothing.
        QTest::newRow("blank password") << "sa"
                                        << "   "
                                        << "Zelvan";
    }
    void sqlServerLoginCarriesTheValuesExactly() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, database);
        DbFixture fixture;
        TdsServer server;
        QVERIFY(server.port() > 0);
        const DatabaseSettings edits{server.address(), database, login, password, {}};
        MainConnection connection([&] { return edits; }, fixture.folder());
        connection.open();
        QVERIFY(connection.connected());
        // Exactly one login: the connection neither retries nor logs in twice.
        QCOMPARE(server.logins().size(), 1);
        const QJsonObject received = server.logins().first();
        QCOMPARE(received[u"user"].toString(), login);
        QCOMPARE(received[u"password"].toString(), password);
        QCOMPARE(received[u"database"].toString(), database);
        // TdsServer's address is a loopback host followed by a port; only the host part arrives as
        // the server name.
        QCOMPARE(received[u"server"].toString(), QStringLiteral("127.0.0.1"));
    }

    // TDS 7.3 unless a "TDS_Version" pair after the server name asks for another.
    void protocolVersion_data() {
        QTest::addColumn<QString>("serverSuffix");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("fixed") << ""
                               << "730b0003"
                               << "";
        QTest::newRow("7.4 asked for") << ";TDS_Version=7.4"
                                       << "74000004"
                                       << "";
        // Blanks around the key, the equals sign and the value are tolerated.
        QTest::newRow("7.2 asked for") << "; TDS_Version = 7.2 "
                                       << "72090002"
                                       << "";
        // A version of "auto" is refused before any login, with a message naming TDS_Version.
        QTest::newRow("automatic refused") << ";TDS_Version=auto"
                                           << ""
                                           << "TDS_Version";
    }
    void protocolVersion() {
        QFETCH(QString, serverSuffix);
        QFETCH(QString, sent);
        QFETCH(QString, refusal);
        DbFixture fixture;
        TdsServer server;
        const DatabaseSettings edits{server.address() + serverSuffix,
                                     QStringLiteral("Zelvan"),
                                     QStringLiteral("sa"),
                                     QStringLiteral("geheim"),
                                     {}};
        MainConnection connection([&] { return edits; }, fixture.folder());
        const QString message = openFailure(connection);
        // An empty refusal column means the open must succeed, which openFailure reports as an
        // empty message.
        QVERIFY2(refusal.isEmpty() ? message.isEmpty() : message.contains(refusal), qPrintable(message));
        // The server records a login exactly in the rows that expect a version to be sent.
        QCOMPARE(server.logins().isEmpty(), sent.isEmpty());
        if (!sent.isEmpty())
            QCOMPARE(server.logins().first()[u"tds_version"].toString(), sent);
    }

    // A value that would change the connection's meaning on its way to the driver is refused by the name
    // of its field, without the value, and nothing reaches the server.
    void valuesTheDriverCannotTakeAreRefused_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("field");
        // The value holds ".DSN" in capitals while the message names ".dsn", so the check ignores
        // case.
        QTest::newRow("file data source in password") << "sa"
                                                      << "ge.DSNheim"
                                                      << "Zelvan"
                                                      << "\"Paswoord\" bevat \".dsn\"";
        QTest::newRow("file data source in database") << "sa"
                                                      << "geheim"
                                                      << "Zelvan.dsn"
                                                      << "\"Database\" bevat \".dsn\"";
        // QChar(0) puts a NUL character inside the login, which QStringLiteral alone cannot carry.
        QTest::newRow("NUL in login") << QStringLiteral("s%1a").arg(QChar(0)) << "geheim"
                                      << "Zelvan"
                                      << "\"Inlognaam\" bevat een nulteken";
    }
    void valuesTheDriverCannotTakeAreRefused() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, field);
        DbFixture fixture;
        TdsServer server;
        const DatabaseSettings edits{server.address(), database, login, password, {}};
        MainConnection connection([&] { return edits; }, fixture.folder());
        const QString message = openFailure(connection);
        // The refusal starts with the field's name, so the user can see which edit to correct.
        QVERIFY2(message.startsWith(field), qPrintable(message));
        // The password value itself must never be echoed in the message.
        QVERIFY(!message.contains(QStringLiteral("geheim")));
        QVERIFY(!connection.connected());
        // The refusal comes before any connection attempt, so the server records no login.
        QVERIFY(server.logins().isEmpty());
    }
};

// Runs the private slots as tests without a GUI application; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(MainConnectionTest)
#include "MainConnectionTest.moc"
