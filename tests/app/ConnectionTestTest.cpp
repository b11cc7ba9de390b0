#include "app/ConnectionTest.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "RecordingDialogs.h"
#include "SqlServerStandIn.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "db/MainConnection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <memory>
#include <optional>

using namespace zelvan::core;
using namespace zelvan::db;
using namespace zelvan::app;

class ConnectionTestTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_fixture = std::make_unique<DbFixture>();
        m_edits = m_fixture->settings();
        // The lambda reads m_edits at each call, so a case can change the settings after init
        // without rebuilding the connection.
        m_connection = std::make_unique<MainConnection>([this] { return m_edits; }, m_fixture->folder());
        m_log = std::make_unique<ActivityLog>(m_clock);
        // A known old line lets success cases show that the log is left alone and failure cases
        // show that it is replaced.
        m_log->replaceAll(QStringLiteral("oude regel"));
        m_dialogs.shown.clear();
    }

    void successShowsTheBoxAndCloses_data() {
        QTest::addColumn<bool>("sqlServer");
        QTest::newRow("embedded") << false;
        QTest::newRow("SQL Server through FreeTDS") << true;
    }
    void successShowsTheBoxAndCloses() {
        QFETCH(bool, sqlServer);
        std::optional<SqlServerStandIn> server;
        if (sqlServer) {
            server.emplace(*m_fixture);
            m_edits = server->settings();
        }
        test().run();
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown.first().kind, QStringLiteral("information"));
        QCOMPARE(m_dialogs.shown.first().title, QStringLiteral("Database koppeling"));
        QCOMPARE(m_dialogs.shown.first().text,
                 QStringLiteral("Viruv Zelvan SQL werd database met succes geopend"));
        // Even after a successful check the connection is left closed.
        QVERIFY(!m_connection->connected());
        QCOMPARE(m_log->lines(), QStringList{QStringLiteral("oude regel")});
    }

    void failureReplacesTheLogWithTwoLines_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing database file") << "missing file"
                                               << "unable to open database file";
        // A server that accepts the connection and never answers: the login gives up after its time-out.
        QTest::newRow("silent server") << "silent"
                                       << "Timeout expired";
        QTest::newRow("login refused") << "refusing"
                                       << "Login failed for user 'sa'.";
    }
    void failureReplacesTheLogWithTwoLines() {
        QFETCH(QString, server);
        QFETCH(QString, message);
        QTcpServer listener; // the kernel accepts its connections; nobody here ever answers
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const TdsServer refusing(TdsServer::Refuse);
        m_edits.server = server == QStringLiteral("silent")
                             ? QStringLiteral("127.0.0.1,%1").arg(listener.serverPort())
                         : server == QStringLiteral("refusing") ? refusing.address()
                                                                : QStringLiteral("sqlite:ontbreekt.db");
        test().run();
        QVERIFY(m_dialogs.shown.isEmpty());
        QVERIFY(!m_connection->connected());
        const QStringList lines = m_log->lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).contains(message), qPrintable(lines.at(1)));
        // The first line must be the second with "09:05 - " in front; the second carries the
        // driver's message.
        QCOMPARE(lines.at(0), QStringLiteral("09:05 - ") + lines.at(1));
    }

    // An open connection is not tried again with the edits; the test closes it so the next use takes them.
    void alreadyOpenReportsSuccessWithoutReconnecting() {
        m_connection->open();
        m_edits.server = QStringLiteral("sqlite:ontbreekt.db");
        test().run();
        QCOMPARE(m_dialogs.shown.size(), 1);
        QVERIFY(!m_connection->connected());
        // Opening now uses the edited, missing file and fails, which shows the check reported
        // success from the open connection without trying the edits.
        QVERIFY_THROWS_EXCEPTION(AppError, m_connection->open());
    }

private:
    ConnectionTest test() { return ConnectionTest(*m_connection, m_dialogs, *m_log); }

    std::unique_ptr<DbFixture> m_fixture;
    DatabaseSettings m_edits;
    std::unique_ptr<MainConnection> m_connection;
    FakeClock m_clock;
    RecordingDialogs m_dialogs;
    std::unique_ptr<ActivityLog> m_log;
};

QTEST_MAIN(ConnectionTestTest)
#include "ConnectionTestTest.moc"
