/*
 * Tests MailAddress::parseList, which splits a recipient string at commas and semicolons found
 * outside quotes and angle brackets into name and address items. It also tests checkedAddress,
 * which returns the address when it meets the syntax and length rules and throws AppError
 * otherwise. Parsed lists are compared as "name|address" strings built by items.
 */
#include "mail/MailAddress.h"
#include "core/AppError.h"

#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::mail;

namespace {

// "name|address" per item, so a table row shows at a glance where a list was split.
QStringList items(const QList<MailAddress>& addresses) {
    QStringList out;
    for (const MailAddress& address : addresses)
        out << address.name + QLatin1Char('|') + address.address;
    return out;
}

} // namespace

class MailAddressTest : public QObject {
    Q_OBJECT

private slots:
    void listIsSplitOutsideQuotesAndBrackets_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("expected");
        // A comma inside a quoted name does not split the list, and the quotes are removed from
        // the name.
        QTest::newRow("comma inside a quoted name")
            << "\"Piet, Jansen\" <piet@klant.nl>; b@taxi.nl"
            << QStringList{"Piet, Jansen|piet@klant.nl", "|b@taxi.nl"};
        // Blanks are trimmed, and the empty items from ";;" and from the trailing comma are
        // dropped.
        QTest::newRow("both separators, blanks and empty items")
            << " a@taxi.nl,b@taxi.nl;; c@taxi.nl ," << QStringList{"|a@taxi.nl", "|b@taxi.nl", "|c@taxi.nl"};
        // A backslash-escaped quote becomes a plain quote in the name, and the semicolon inside
        // the quotes does not split. An unquoted name before <...> is taken as the name too.
        QTest::newRow("escaped quote and separator in a name, plain name")
            << "\"De \\\"Ster\\\"; Zn\" <ster@taxi.nl>, Jan Jansen <jan@taxi.nl>"
            << QStringList{"De \"Ster\"; Zn|ster@taxi.nl", "Jan Jansen|jan@taxi.nl"};
        QTest::newRow("separator inside angle brackets stays in the item")
            << "<a,b@taxi.nl>, c@taxi.nl" << QStringList{"|a,b@taxi.nl", "|c@taxi.nl"};
        // A "<" inside a quoted name does not start the address.
        QTest::newRow("angle bracket inside a quoted name")
            << "\"a <b>\" <c@taxi.nl>" << QStringList{"a <b>|c@taxi.nl"};
        // With no closing quote, the rest of the string is one item with no name, and its address
        // keeps the opening quote.
        QTest::newRow("unterminated quote keeps the rest together")
            << "\"Piet, Jansen <piet@klant.nl>, b@taxi.nl"
            << QStringList{"|\"Piet, Jansen <piet@klant.nl>, b@taxi.nl"};
    }
    void listIsSplitOutsideQuotesAndBrackets() {
        QFETCH(QString, list);
        QFETCH(QStringList, expected);
        QCOMPARE(items(MailAddress::parseList(list)), expected);
    }

    void onlyMailAddressesPass_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        // 64 characters is the longest local part accepted; the row with 65 fails.
        const QString local64(64, QLatin1Char('l'));
        // Two labels of 63 characters, a last label of chosen length, and ".nl". With 58: 64 + 1 +
        // (63+1+63+1+58+3) = 254 characters, accepted; with 59 the address reaches 255 and fails.
        const auto domain = [](int lastLabel) {
            return QString(63, QLatin1Char('d')) + '.' + QString(63, QLatin1Char('d')) + '.' +
                   QString(lastLabel, QLatin1Char('d')) + ".nl";
        };
        QTest::newRow("plain") << "jan@taxi.nl" << true;
        QTest::newRow("atom specials, sub-domain, hyphen")
            << "j.o'brien+rapport@post.taxi-centrale.nl" << true;
        QTest::newRow("quoted local part") << "\"jan jansen\"@taxi.nl" << true;
        QTest::newRow("single-label domain") << "postmaster@localhost" << true;
        // A bracketed address literal is accepted in place of a domain.
        QTest::newRow("address literal") << "jan@[192.168.1.2]" << true;
        QTest::newRow("254 characters, local part of 64") << local64 + '@' + domain(58) << true;
        QTest::newRow("255 characters") << local64 + '@' + domain(59) << false;
        QTest::newRow("local part of 65") << local64 + "l@taxi.nl" << false;
        QTest::newRow("no @") << "piet.jansen.nl" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no local part") << "@taxi.nl" << false;
        QTest::newRow("no domain") << "jan@" << false;
        QTest::newRow("two @") << "jan@@taxi.nl" << false;
        QTest::newRow("double dot") << "jan..jansen@taxi.nl" << false;
        QTest::newRow("leading dot") << ".jan@taxi.nl" << false;
        QTest::newRow("label starting with a hyphen") << "jan@-taxi.nl" << false;
        QTest::newRow("underscore in the domain") << "jan@taxi_centrale.nl" << false;
        QTest::newRow("blank") << "jan jansen@taxi.nl" << false;
        // The carriage return, the line feed and the ">" are rejected anywhere in the address.
        QTest::newRow("command injection") << "a@taxi.nl>\r\nRSET" << false;
        QTest::newRow("half a quoted name") << "\"Piet" << false;
        QTest::newRow("non-ASCII") << QString("j\u00E4n@taxi.nl") << false;
        // A line feed is refused even when it falls just before the "@" or at the very end.
        QTest::newRow("line feed ending the local part") << "jan\n@taxi.nl" << false;
        QTest::newRow("line feed ending the domain") << "jan@taxi.nl\n" << false;
    }
    void onlyMailAddressesPass() {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // The name "Jan" plays no part; checkedAddress judges only the address.
        const MailAddress mailbox{QStringLiteral("Jan"), address};
        if (valid)
            QCOMPARE(mailbox.checkedAddress(), address);
        else
            QVERIFY_THROWS_EXCEPTION(AppError, mailbox.checkedAddress());
    }

    void refusalNamesTheAddressBriefly() {
        // 300 "x" plus "@taxi.nl" gives 308 characters, over the 254 limit.
        const MailAddress overlong{QString(), QString(300, QLatin1Char('x')) + "@taxi.nl"};
        try {
            overlong.checkedAddress();
            // Reached only if no exception was thrown.
            QFAIL("accepted");
        } catch (const AppError& error) {
            // The message quotes only the first 100 characters of the address, followed by "...".
            QCOMPARE(error.message(), "Ongeldig e-mailadres (langer dan 254 tekens): \"" +
                                          QString(100, QLatin1Char('x')) + "...\"");
        }
    }
};

QTEST_GUILESS_MAIN(MailAddressTest)
#include "MailAddressTest.moc"
