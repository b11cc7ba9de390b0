// The stand-in SQL Server (tests/support/tds_server.py) through FreeTDS and the program's own database
// layer: what the driver sends for the program's statements, and what comes back.
#include "SqlServerStandIn.h"
#include "DbFixture.h"
#include "TestFiles.h"
#include "core/AppError.h"
#include "db/MainConnection.h"
#include "db/ReportConnection.h"

#include <QJsonArray>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace zelvan::core;
using namespace zelvan::db;

class SqlServerStandInTest : public QObject {
    Q_OBJECT

    static QString failure(MainConnection& connection, const QString& sql) {
        // Turns a statement's AppError into its message, so a test can check what the message says
        // and not only that something was thrown. An empty result means the statement ran without
        // error.
        try {
            connection.execute(sql);
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }

    // The SQL Server script of a table typen (nr int, waarde <type>), in the fixture's folder.
    static QString typesTable(const DbFixture& fixture, const QString& type) {
        // The script goes into the fixture's folder, and its path is returned. SqlServerStandIn
        // takes a list of such scripts as its second argument and creates the table before the
        // test inserts anything.
        const QString script = fixture.folder() + QStringLiteral("typen.sql");
        // The GO line ends the batch, as in a SQL Server script. For type "money" the text becomes
        // CREATE TABLE typen (nr int, waarde money).
        TestFiles::write(script,
                         QStringLiteral("CREATE TABLE typen (nr int, waarde %1)\nGO\n").arg(type).toUtf8());
        return script;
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
        // The named parameter :Bedrijf is bound to 1, so only rows 1 and 3 come back, in tra_id
        // order.
        QSqlQuery query = connection.execute(
            QStringLiteral("SELECT tra_id, tra_omschrijving FROM Transparantie WHERE tra_bdr_id=:Bedrijf "
                           "ORDER BY tra_id"),
            {{QStringLiteral("Bedrijf"), 1}});
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('=') + query.value(1).toString();
        QCOMPARE(rows, (QStringList{QStringLiteral("1=Omzet"), QStringLiteral("3=Facturen")}));

        // The time has zero seconds, so the value SQLite stores has no fraction and compares
        // exactly with the text below.
        const QDateTime next(QDate(2026, 3, 21), QTime(7, 30));
        // Two of the three rows have tra_bdr_id 1, so the count reported through FreeTDS must be
        // 2. It must be neither 3 nor the -1 that QSqlQuery gives when the count is unknown.
        QCOMPARE(connection
                     .execute(QStringLiteral("UPDATE Transparantie SET tra_volgende_rapport=:volgende WHERE "
                                             "tra_bdr_id=:Bedrijf"),
                              {{QStringLiteral("volgende"), next}, {QStringLiteral("Bedrijf"), 1}})
                     .numRowsAffected(),
                 2);
        // Reading back through SQLite shows the datetime parameter reached the last matching row
        // in full, in SQLite's text form.
        QCOMPARE(
            server.sqlite(QStringLiteral("select tra_volgende_rapport from Transparantie where tra_id = 3")),
            QStringLiteral("2026-03-21 07:30:00"));

        const QJsonObject update = server.server().statements().constLast();
        QCOMPARE(update[u"request"].toString(), QStringLiteral("sp_prepexec"));
        QCOMPARE(update[u"rowcount"].toInt(), 2);
        QCOMPARE(update[u"parameters"][u"P2"].toInt(), 1);
    }

    // What each SQL Server type of a column becomes in Qt through FreeTDS, and its NULL.
    void columnTypesArriveAsQtValues_data() {
        // Each row gives the column's SQL Server type, the literal stored through SQLite, the Qt
        // type id expected on the result's field, and the text the first value must compare as.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("metaType");
        QTest::addColumn<QString>("text");
        QTest::newRow("int") << "int"
                             << "-2147483648" << int(QMetaType::Int) << "-2147483648";
        QTest::newRow("smallint") << "smallint"
                                  << "-7" << int(QMetaType::Short) << "-7";
        // A bit column arrives as an unsigned int, not as a bool.
        QTest::newRow("bit") << "bit"
                             << "1" << int(QMetaType::UInt) << "1";
        QTest::newRow("float") << "float"
                               << "0.25" << int(QMetaType::Double) << "0.25";
        // Money keeps all four decimals: the double's text must read -1234.5678.
        QTest::newRow("money, four decimals") << "money"
                                              << "-1234.5678" << int(QMetaType::Double) << "-1234.5678";
        QTest::newRow("decimal") << "decimal(10,2)"
                                 << "12345678.9" << int(QMetaType::Double) << "12345678.9";
        QTest::newRow("varchar with the euro sign") << "varchar(40)"
                                                    << "'Café € 5'" << int(QMetaType::QString) << "Café € 5";
        // SQL Server keeps a varchar in Windows-1252: what it cannot hold is stored as "?".
        QTest::newRow("varchar outside Windows-1252") << "varchar(40)"
                                                      << "'Łódź'" << int(QMetaType::QString) << "?ód?";
        // An nvarchar keeps every character, including one outside the Basic Multilingual Plane,
        // which UTF-16 carries as a surrogate pair.
        QTest::newRow("nvarchar") << "nvarchar(40)"
                                  << "'Łódź 😀'" << int(QMetaType::QString) << "Łódź 😀";
        QTest::newRow("nvarchar(max)") << "nvarchar(max)"
                                       << "'Łódź'" << int(QMetaType::QString) << "Łódź";
        // Milliseconds survive the trip. The comparison prints them with Qt::ISODateWithMs, so the
        // midnight row below reads .000.
        QTest::newRow("datetime with milliseconds")
            << "datetime"
            << "'2026-02-28 13:45:07.123'" << int(QMetaType::QDateTime) << "2026-02-28T13:45:07.123";
        QTest::newRow("datetime at midnight")
            << "datetime"
            << "'2026-03-14 00:00:00'" << int(QMetaType::QDateTime) << "2026-03-14T00:00:00.000";
        // Binary values are compared as lowercase hex: x'0001ff' is the three bytes 00 01 ff.
        QTest::newRow("image") << "image"
                               << "x'0001ff'" << int(QMetaType::QByteArray) << "0001ff";
        QTest::newRow("varbinary(max)") << "varbinary(max)"
                                        << "x'0001ff'" << int(QMetaType::QByteArray) << "0001ff";
    }
    void columnTypesArriveAsQtValues() {
        QFETCH(QString, type);
        QFETCH(QString, stored);
        QFETCH(int, metaType);
        QFETCH(QString, text);
        DbFixture fixture;
        // The type under test becomes the column's declared type through typesTable. A row holding
        // NULL follows the value, so the same column is also checked for NULL.
        SqlServerStandIn server(fixture, {typesTable(fixture, type)});
        server.sqlite(QStringLiteral("insert into typen values (1, %1), (2, NULL)").arg(stored));
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        QSqlQuery query = connection.execute(QStringLiteral("select waarde from typen order by nr"));
        // The type is checked on the result's field before any row is fetched, so it comes from
        // the column's metadata and not from a value.
        QCOMPARE(query.record().field(0).metaType().id(), metaType);
        QVERIFY(query.next());
        const QVariant value = query.value(0);
        // Datetimes and byte arrays need their own text form before comparing; every other type
        // goes through QVariant::toString.
        QCOMPARE(value.metaType().id() == QMetaType::QDateTime
                     ? value.toDateTime().toString(Qt::ISODateWithMs)
                 : value.metaType().id() == QMetaType::QByteArray
                     ? QString::fromLatin1(value.toByteArray().toHex())
                     : value.toString(),
                 text);
        QVERIFY(query.next());
        // Row 2 holds NULL, which must come back as a null QVariant, and no third row may follow.
        QVERIFY(query.value(0).isNull());
        QVERIFY(!query.next());
    }

    // A text parameter reaches the column as typed: all of Unicode in an nvarchar, Windows-1252 in a
    // varchar (where SQL Server keeps "?" for what the code page lacks). The next statement on the
    // connection runs as usual.
    void textParametersArriveAsTyped_data() {
        // value is bound as a parameter, and stored is what reading the column back must give.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nvarchar outside Windows-1252") << "nvarchar(80)"
                                                       << "Łukasz Kılıç, Ștefan 😀"
                                                       << "Łukasz Kılıç, Ștefan 😀";
        QTest::newRow("nvarchar(max)") << "nvarchar(max)"
                                       << "Beste Łódź,"
                                       << "Beste Łódź,";
        QTest::newRow("varchar with the euro sign") << "varchar(40)"
                                                    << "Café € 5"
                                                    << "Café € 5";
        // In a varchar, Ł and ź, which Windows-1252 lacks, become "?", while ó, which it has, is
        // kept.
        QTest::newRow("varchar outside Windows-1252") << "varchar(40)"
                                                      << "Łódź"
                                                      << "?ód?";
        QTest::newRow("empty") << "nvarchar(10)"
                               << ""
                               << "";
    }
    void textParametersArriveAsTyped() {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        DbFixture fixture;
        // Unlike columnTypesArriveAsQtValues, nothing goes in through SQLite here: the value
        // reaches the column through FreeTDS as a bound parameter.
        SqlServerStandIn server(fixture, {typesTable(fixture, type)});
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        // Exactly one row must be inserted, whatever encoding the driver picked for the parameter.
        QCOMPARE(connection
                     .execute(QStringLiteral("insert into typen (nr, waarde) values (1, :waarde)"),
                              {{QStringLiteral("waarde"), value}})
                     .numRowsAffected(),
                 1);
        // The read-back is itself a prepared query on the same connection, so it also shows the
        // connection still works after the insert.
        QSqlQuery query = connection.execute(QStringLiteral("select waarde from typen where nr = :nr"),
                                             {{QStringLiteral("nr"), 1}});
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), stored);
    }

    // After a statement that failed, on the server or on the way, the next one runs: on a connection made
    // anew when the old one was lost.
    void failedStatementsLeaveTheConnectionUsable_data() {
        QTest::addColumn<QString>("sql");
        // The update names a column that email does not have, so the server answers with an error;
        // the second row instead loses the connection.
        QTest::newRow("refused by the server") << "update email set nope = 1 where ema_id = :id";
        QTest::newRow("connection lost") << "SHUTDOWN WITH NOWAIT";
    }
    void failedStatementsLeaveTheConnectionUsable() {
        QFETCH(QString, sql);
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        // Row 5 is there so the query after each failure has something to find.
        server.sqlite(QStringLiteral("insert into email (ema_id) values (5)"));
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        // There are two rounds, so recovery must work more than once on the same MainConnection
        // and not only after the first failure.
        for (int round = 0; round < 2; ++round) {
            // Either kind of failure, whether the server's error or a lost connection, must reach
            // the caller as AppError.
            QVERIFY_THROWS_EXCEPTION(AppError, connection.execute(sql, {{QStringLiteral("id"), 5}}));
            QSqlQuery query = connection.execute(
                QStringLiteral("select ema_id from email where ema_id = :id"), {{QStringLiteral("id"), 5}});
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 5);
        }
    }

    // A statement run directly, without preparing, goes as a language batch; several in one text each
    // give their own result.
    void directStatementsComeAsBatches() {
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        // ReportConnection is opened explicitly and hands out its QSqlDatabase, so the test can
        // call QSqlQuery::exec directly instead of going through execute.
        ReportConnection connection([&] { return server.settings(); });
        connection.open();
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        // There are two statements in one text. The insert gives the first result, which has no
        // rows. nextResult moves on to the select, where 5 + 1 gives 6.
        QVERIFY(query.exec(
            QStringLiteral("insert into email (ema_id) values (5); select ema_id + 1 from email")));
        QVERIFY(query.nextResult());
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 6);
        const QJsonObject batch = server.server().statements().constLast();
        QCOMPARE(batch[u"request"].toString(), QStringLiteral("batch"));
        QCOMPARE(batch[u"error"].type(), QJsonValue::Null);
    }

    // A transaction the client rolls back leaves nothing behind; a committed one stays.
    void transactionsAreRolledBackAndCommitted() {
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        ReportConnection connection([&] { return server.settings(); });
        connection.open();
        QSqlDatabase database = connection.database();
        // The first round rolls back an insert of ema_id 0, and the second commits ema_id 1.
        // int(commit) makes the inserted id show which round a row came from.
        for (const bool commit : {false, true}) {
            QVERIFY(database.transaction());
            QSqlQuery query(database);
            query.setForwardOnly(true);
            QVERIFY(query.exec(QStringLiteral("insert into email (ema_id) values (%1)").arg(int(commit))));
            QVERIFY(commit ? database.commit() : database.rollback());
        }
        // Read straight from SQLite, only the committed 1 remains; the rolled-back 0 left nothing
        // behind.
        QCOMPARE(server.sqlite(QStringLiteral("select ema_id from email")), QStringLiteral("1"));
    }

    // Replies longer than a packet arrive whole, in the order of the statement.
    void largeResultsArriveWhole() {
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        // A recursive CTE in SQLite fills 3000 rows whose tra_rit runs from 1 to 3000, each with
        // the remark "rit " followed by the same number, for example "rit 42" for 42.
        server.sqlite(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                           "3000) insert into TRANSACTIES (tra_rit, tra_opmerking) select i, "
                           "'rit ' || i from n"));
        MainConnection connection([&] { return server.settings(); }, fixture.folder());
        QSqlQuery query =
            connection.execute(QStringLiteral("select tra_rit, tra_opmerking from TRANSACTIES"));
        int count = 0;
        // Each row's remark must match its own number. A reply joined from packets in the wrong
        // order, or with a piece missing, fails on the first row it affects.
        while (query.next()) {
            ++count;
            QCOMPARE(query.value(1).toString(), QStringLiteral("rit %1").arg(query.value(0).toInt()));
        }
        // The count catches rows missing at the end, which the check on each row cannot see.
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
        // eomonth is a T-SQL function that SQLite lacks, so the statement must come back as SQL
        // Server's error for an unknown built-in function.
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
        // failure() catches the AppError and returns its message. If the expected text is missing,
        // QVERIFY2 prints the whole message.
        const QString message = failure(connection, sql);
        QVERIFY2(message.contains(text), qPrintable(message));
        // The recorded text must equal the statement as written, and the error number is stored
        // with it.
        const QJsonObject recorded = server.server().statements().constLast();
        QCOMPARE(recorded[u"sql"].toString(), sql);
        QCOMPARE(recorded[u"error"][u"number"].toInt(), number);
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(SqlServerStandInTest)
#include "SqlServerStandInTest.moc"
