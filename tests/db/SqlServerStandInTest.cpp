// The stand-in SQL Server (tests/support/tds_server.py) through FreeTDS and the program's own database
// layer: what the driver sends for the program's statements, and what comes back.
#include "SqlServerStandIn.h"
#include "DbFixture.h"
#include "core/AppError.h"
#include "db/MainConnection.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

class SqlServerStandInTest : public QObject {
    Q_OBJECT

    static QString failure(MainConnection& connection, const QString& sql) {
        try {
            connection.execute(sql);
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }

private slots:
    // A parameterised query, an update's row count, both as prepared statements with their values.
    void preparedStatementsRunOnTheDatabase() {
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        server.sqlite(
            QStringLiteral("insert into Transparantie (tra_id, tra_omschrijving, tra_bdr_id) values "
                           "(1, 'Omzet', 1), (2, 'Ritten', 2), (3, 'Facturen', 1)"));
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        QSqlQuery query = connection.execute(
            QStringLiteral("SELECT tra_id, tra_omschrijving FROM Transparantie WHERE tra_bdr_id=:Bedrijf "
                           "ORDER BY tra_id"),
            {{QStringLiteral("Bedrijf"), 1}});
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('=') + query.value(1).toString();
        QCOMPARE(rows, (QStringList{QStringLiteral("1=Omzet"), QStringLiteral("3=Facturen")}));

        const QDateTime next(QDate(2026, 3, 21), QTime(7, 30));
        QCOMPARE(connection
                     .execute(QStringLiteral("UPDATE Transparantie SET tra_volgende_rapport=:volgende WHERE "
                                             "tra_bdr_id=:Bedrijf"),
                              {{QStringLiteral("volgende"), next}, {QStringLiteral("Bedrijf"), 1}})
                     .numRowsAffected(),
                 2);
        QCOMPARE(
            server.sqlite(QStringLiteral("select tra_volgende_rapport from Transparantie where tra_id = 3")),
            QStringLiteral("2026-03-21 07:30:00"));

        const QJsonObject update = server.server().statements().constLast();
        QCOMPARE(update[u"request"].toString(), QStringLiteral("sp_prepexec"));
        QCOMPARE(update[u"rowcount"].toInt(), 2);
        QCOMPARE(update[u"parameters"][u"P2"].toInt(), 1);
    }

    // Replies longer than a packet arrive whole, in the order of the statement.
    void largeResultsArriveWhole() {
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        server.sqlite(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                           "3000) insert into TRANSACTIES (tra_rit, tra_opmerking) select i, "
                           "'rit ' || i from n"));
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        QSqlQuery query =
            connection.execute(QStringLiteral("select tra_rit, tra_opmerking from TRANSACTIES"));
        int count = 0;
        while (query.next()) {
            ++count;
            QCOMPARE(query.value(1).toString(), QStringLiteral("rit %1").arg(query.value(0).toInt()));
        }
        QCOMPARE(count, 3000);
    }

    // What SQLite refuses comes back as SQL Server's error, and is recorded with its number.
    void refusedStatementsGiveSqlServersError_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing table") << "select * from nope" << 208 << "Invalid object name 'nope'.";
        QTest::newRow("missing column") << "select nope from email" << 207 << "Invalid column name 'nope'.";
        QTest::newRow("syntax") << "selec 1" << 102 << "Incorrect syntax near 'selec'.";
        QTest::newRow("T-SQL left untranslated")
            << "select eomonth(getdate())" << 195 << "'eomonth' is not a recognized built-in function name.";
    }
    void refusedStatementsGiveSqlServersError() {
        QFETCH(QString, sql);
        QFETCH(int, number);
        QFETCH(QString, text);
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        const QString message = failure(connection, sql);
        QVERIFY2(message.contains(text), qPrintable(message));
        const QJsonObject recorded = server.server().statements().constLast();
        QCOMPARE(recorded[u"sql"].toString(), sql);
        QCOMPARE(recorded[u"error"][u"number"].toInt(), number);
    }
};

QTEST_GUILESS_MAIN(SqlServerStandInTest)
#include "SqlServerStandInTest.moc"
