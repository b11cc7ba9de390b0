/*
 * Tests feed SmtpReplyReader its bytes one at a time, so every reply must be put together over
 * many receive calls. They check which replies come out and which AppError message stops the
 * reading. The table covers multi-line replies, a bare code, a bare LF, an unfinished reply, mixed
 * codes, a code outside the reply range, a missing separator, and the line and byte limits.
 */
#include "mail/SmtpReplyReader.h"
#include "core/AppError.h"

#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::mail;

namespace {

// The replies read from bytes that arrive one at a time, as "code|line|line", and the failure text.
QStringList readByteByByte(const QByteArray& bytes) {
    // Every complete reply is drained after each byte, since one byte can finish a reply. An error
    // ends the list with its message, so later replies are never read.
    SmtpReplyReader reader;
    QStringList out;
    try {
        for (char byte : bytes) {
            reader.receive(QByteArray(1, byte));
            while (const std::optional<SmtpReply> reply = reader.next())
                out << QString::number(reply->code) + '|' + reply->lines.join('|');
        }
    } catch (const AppError& error) {
        out << error.message();
    }
    return out;
}

} // namespace

class SmtpReplyReaderTest : public QObject {
    Q_OBJECT

private slots:
    void repliesAndFaults_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("multi-line, bare code, bare LF")
            << QByteArray("250-mail.test\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n334\r\n235 ok\n")
            << QStringList{"250|mail.test|AUTH LOGIN|STARTTLS", "334|", "235|ok"};
        QTest::newRow("incomplete reply waits") << QByteArray("250-a\r\n250 b") << QStringList();
        QTest::newRow("codes change within a reply")
            << QByteArray("550-No such user\r\n250 OK\r\n")
            << QStringList{
                   "Ongeldig antwoord van de SMTP-server: verschillende codes in één antwoord: 550 No "
                   "such user, 250 OK"};
        QTest::newRow("not a reply code")
            << QByteArray("150 gaat verder\r\n")
            << QStringList{"Ongeldig antwoord van de SMTP-server: 150 gaat verder"};
        QTest::newRow("no separator after the code")
            << QByteArray("250OK\r\n") << QStringList{"Ongeldig antwoord van de SMTP-server: 250OK"};
        QTest::newRow("too many lines")
            << QByteArray("250-x\r\n").repeated(SmtpReplyReader::kMaxReplyLines) + "250 x\r\n"
            << QStringList{"Ongeldig antwoord van de SMTP-server: antwoord te lang"};
        QTest::newRow("a line that never ends")
            << "250 " + QByteArray(SmtpReplyReader::kMaxReplyBytes, 'x')
            << QStringList{"Ongeldig antwoord van de SMTP-server: antwoord te lang"};
        // Each reply has exactly kMaxReplyLines lines, and it is read twice in a row, so the count
        // has to start again for the second reply.
        QTest::newRow("the limits hold per reply")
            << (QByteArray("250-x\r\n").repeated(SmtpReplyReader::kMaxReplyLines - 1) + "250 x\r\n")
                   .repeated(2)
            << QStringList{"250|" + QStringList(SmtpReplyReader::kMaxReplyLines, "x").join('|'),
                           "250|" + QStringList(SmtpReplyReader::kMaxReplyLines, "x").join('|')};
    }
    void repliesAndFaults() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QCOMPARE(readByteByByte(bytes), expected);
    }

    void pendingBytesAreShownAsOneLine() {
        SmtpReplyReader reader;
        // Three replies arrive in one call. After the first is taken the rest stays buffered, and
        // pendingText shows only the next line, without its CRLF.
        reader.receive("354 Go ahead\r\n250 OK\r\n554 nee\r\n");
        QCOMPARE(reader.next()->code, 354);
        QVERIFY(!reader.isEmpty());
        QCOMPARE(reader.pendingText(), QStringLiteral("250 OK"));
    }
};

QTEST_GUILESS_MAIN(SmtpReplyReaderTest)
#include "SmtpReplyReaderTest.moc"
