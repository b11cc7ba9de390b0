// What becomes of a report mail under each kind of failure a mail server shows, on real SMTP servers.
#include "reports/ReportMailer.h"
#include "FakeClock.h"
#include "PythonServer.h"
#include "TestFiles.h"
#include "core/ActivityLog.h"
#include "mail/CompanySettings.h"
#include "mail/ReportMail.h"

#include <QTcpServer>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::mail;
using namespace zelvan::reports;

// Registering the enum lets QTest columns and QFETCH use MailResult::Kind.
Q_DECLARE_METATYPE(zelvan::reports::MailResult::Kind)

namespace {
// One minute of the SMTP waits lasts this many milliseconds here.
constexpr int kMinuteMs = 200;
} // namespace

class ReportMailerTest : public QObject {
    Q_OBJECT

private slots:
    void failureKinds_data() {
        // pending is the list of recipients still to be tried, joined with ';'; refused is the
        // count of recipients refused for good.
        QTest::addColumn<QStringList>("server"); // scripted server arguments; empty: nobody listens
        QTest::addColumn<MailResult::Kind>("kind");
        QTest::addColumn<QString>("pending");
        QTest::addColumn<int>("refused");
        using K = MailResult::Kind;
        QTest::newRow("connection refused") << QStringList() << K::Transient << "" << 0;
        QTest::newRow("421 greeting")
            << QStringList{"--reply", "GREETING=421 4.3.2 bezet"} << K::Transient << "" << 0;
        QTest::newRow("451 after data")
            << QStringList{"--reply", ".=451 4.3.0 later"} << K::Transient << "" << 0;
        // Both recipients are refused for good, so the whole mail is Permanent with 2 refused.
        QTest::newRow("550 every recipient")
            << QStringList{"--reply", "RCPT=550 5.1.1 onbekend"} << K::Permanent << "" << 2;
        QTest::newRow("554 message") << QStringList{"--reply", ".=554 5.7.1 geweigerd"} << K::Permanent << ""
                                     << 0;
        // With a large report the connection breaks while it is still being written; a small message may
        // have been written whole, and then the server's verdict is unknown.
        QTest::newRow("drop mid-data") << QStringList{"--hang-up-in-message"} << K::Transient << "" << 0;
        // The message was accepted with 250 before the hang-up at QUIT, so it counts as Sent.
        QTest::newRow("drop after a whole message")
            << QStringList{"--hang-up-at", "QUIT", "--reply", ".=250 OK"} << K::Sent << "" << 0;
        QTest::newRow("time-out before data") << QStringList{"--delay", "MAIL=5"} << K::Transient << "" << 0;
        // The same kind of delay gives Transient before data, where nothing was handed over, and
        // Unknown after data, where the server may already have taken the message.
        QTest::newRow("no verdict after data") << QStringList{"--delay", ".=5"} << K::Unknown << "" << 0;
        QTest::newRow("554 to QUIT") << QStringList{"--reply", "QUIT=554 5.0.0 weg"} << K::Sent << "" << 0;
        // A permanent refusal of one address still sends to the other and counts 1 refused; a
        // temporary one leaves that address in pending.
        QTest::newRow("one recipient 550")
            << QStringList{"--reply-rcpt", "b@taxi.nl=550 5.1.1 onbekend"} << K::Sent << "" << 1;
        QTest::newRow("one recipient 451")
            << QStringList{"--reply-rcpt", "b@taxi.nl=451 4.2.1 vol"} << K::Sent << "b@taxi.nl" << 0;
    }
    void failureKinds() {
        QFETCH(QStringList, server);
        QFETCH(MailResult::Kind, kind);
        QFETCH(QString, pending);
        QFETCH(int, refused);
        std::unique_ptr<PythonServer> smtp;
        int port = 0;
        if (server.isEmpty()) {
            // The QTcpServer is destroyed at the end of this block, which closes the port it was
            // given.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        } else {
            smtp = std::make_unique<PythonServer>("scripted_smtp_server.py", server);
            port = smtp->port();
            // A port of 0 or less means the scripted server did not start.
            QVERIFY(port > 0);
        }
        FakeClock clock;
        ActivityLog log(clock);
        CompanySettings company;
        company.CompanyName = "Taxi Zelvan";
        company.Postmaster = "rapporten@taxi.nl";
        company.SmtpServer = "127.0.0.1";
        company.SmtpPort = port;
        ReportMail mail;
        mail.subject = "Omzet";
        mail.letter = {"<p>Omzet</p>"};
        mail.sender = {company.CompanyName, company.Postmaster};
        mail.recipients = MailAddress::parseList("a@taxi.nl; b@taxi.nl");
        bool acceptedBeforeTheEnd = false;
        QTemporaryDir folder;
        const QString pdf = folder.filePath("groot.pdf");
        // Only this row gets an 8 MiB attachment (8 << 20 = 8,388,608 bytes), large enough that
        // the drop happens while the message is still being written.
        if (QByteArray(QTest::currentDataTag()) == "drop mid-data")
            TestFiles::write(pdf, QByteArray(8 << 20, 'x'));

        // kMinuteMs shortens the mailer's SMTP waits; the callback records whether it was handed a
        // Sent result.
        const MailResult result =
            ReportMailer(log, clock, kMinuteMs).send(mail, company, pdf, [&](const MailResult& accepted) {
                acceptedBeforeTheEnd = accepted.kind == MailResult::Kind::Sent;
            });

        QVERIFY2(result.kind == kind, qPrintable(result.error));
        QCOMPARE(result.pending.join(';'), pending);
        QCOMPARE(result.refused.size(), refused);
        // The callback must report Sent exactly when the final result is Sent.
        QCOMPARE(acceptedBeforeTheEnd, kind == MailResult::Kind::Sent);
        // Every result other than Sent must carry an error text.
        if (kind != MailResult::Kind::Sent)
            QVERIFY(!result.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ReportMailerTest)
#include "ReportMailerTest.moc"
