/*
 * Checks ConnectionString::build and the parsing constructor as a pair. build writes the fields as
 * key=value pairs joined by ";" in a fixed order, with no escaping. Parsing splits on ";" and then
 * on the first "=" of each part. The rows show what an unescaped separator inside a login or
 * password does. The last test shows that a part without "=" makes parsing throw.
 */
#include "db/ConnectionString.h"
#include "core/AppError.h"

#include <QTest>

using namespace zelvan::core;
using namespace zelvan::db;

class ConnectionStringTest : public QObject {
    Q_OBJECT

private slots:
    void buildsAndReadsBack_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("readPassword");
        QTest::addColumn<QString>("readLogin");
        QTest::addColumn<QString>("readServer");

        // The pairs appear in this order: Provider, Password, Persist Security Info, User ID,
        // Initial Catalog, then the server as Data Source.
        QTest::newRow("plain") << "srv\\SQLEXPRESS"
                               << "sa"
                               << "geheim"
                               << "Provider=SQLOLEDB.1;Password=geheim;Persist Security Info=True;User ID=sa;"
                                  "Initial Catalog=Zelvan;Data Source=srv\\SQLEXPRESS"
                               << "geheim"
                               << "sa"
                               << "srv\\SQLEXPRESS";
        // A ";" ends the password; the rest becomes a pair of its own, and the real User ID later wins.
        QTest::newRow("semicolon in password")
            << "srv,1433"
            << "sa"
            << "ab;User ID=root"
            << "Provider=SQLOLEDB.1;Password=ab;User ID=root;Persist Security Info=True;User ID=sa;"
               "Initial Catalog=Zelvan;Data Source=srv,1433"
            << "ab"
            << "sa"
            << "srv,1433";
        // On reading, a later duplicate key wins. So the injected Data Source=elders is overridden
        // by the real one at the end, just as the injected User ID=root in the row above loses to
        // User ID=sa.
        QTest::newRow("semicolon in login overrides server")
            << "srv"
            << "sa;Data Source=elders"
            << "x"
            << "Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;Data Source=elders;"
               "Initial Catalog=Zelvan;Data Source=srv"
            << "x"
            << "sa"
            << "srv";
        // Only the first "=" separates key and value.
        QTest::newRow("equals in password")
            << "srv"
            << "sa"
            << "a=b=="
            << "Provider=SQLOLEDB.1;Password=a=b==;Persist Security Info=True;User ID=sa;"
               "Initial Catalog=Zelvan;Data Source=srv"
            << "a=b=="
            << "sa"
            << "srv";
        // An empty server still writes the Data Source key, and it reads back as an empty value.
        QTest::newRow("empty server")
            << ""
            << "sa"
            << "x"
            << "Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;"
               "Initial Catalog=Zelvan;Data Source="
            << "x"
            << "sa"
            << "";
    }
    void buildsAndReadsBack() {
        QFETCH(QString, server);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, built);
        // The fifth field given here does not show up in the built text of any row.
        const QString text = ConnectionString::build(
            {server, QStringLiteral("Zelvan"), login, password, QStringLiteral("dsn")});
        QCOMPARE(text, built);
        const ConnectionString parsed(text);
        // The key is looked up as "password" while build writes "Password", so the lookup ignores
        // case.
        QTEST(parsed.value(QStringLiteral("password")), "readPassword");
        QTEST(parsed.value(QStringLiteral("User ID")), "readLogin");
        QTEST(parsed.value(QStringLiteral("Data Source")), "readServer");
        QCOMPARE(parsed.value(QStringLiteral("Initial Catalog")), QStringLiteral("Zelvan"));
    }

    // A password "ab;cd" leaves a part without "="; it is refused without echoing any of the password.
    void partWithoutEqualsIsRefused() {
        // The fifth field is left empty. The ";" in the password splits off "geheimcd" as a part
        // with no "=".
        const QString text = ConnectionString::build({QStringLiteral("srv"),
                                                      QStringLiteral("Zelvan"),
                                                      QStringLiteral("sa"),
                                                      QStringLiteral("ab;geheimcd"),
                                                      {}});
        try {
            ConnectionString parsed(text);
            QFAIL("malformed string accepted");
        } catch (const AppError& error) {
            // 33 matches the first character of "geheimcd" counted from 1. "Provider=SQLOLEDB.1"
            // takes 19 characters and ";" the 20th; "Password=ab" runs up to the 31st and ";" is
            // the 32nd.
            QVERIFY(error.message().contains(QStringLiteral("positie 33")));
            // The message points at the part by its position and quotes none of the part's text.
            QVERIFY(!error.message().contains(QStringLiteral("geheim")));
        }
    }
};

QTEST_GUILESS_MAIN(ConnectionStringTest)
#include "ConnectionStringTest.moc"
