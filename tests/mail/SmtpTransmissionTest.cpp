/*
 * Tests run SmtpTransmission against local Python SMTP servers. One stores each message with JSON
 * details of envelope, TLS and login. A scripted one keeps a transcript and answers chosen
 * commands with set replies, delays or hang-ups. Each row builds a ReportMail and CompanySettings
 * and calls send once. It then compares the ActivityLog lines, the SendOutcome fields, the command
 * verbs in the transcript and the stored message as a Python script parses it. initTestCase must
 * run first, because it makes the certificate that every {tls} row hands to the server.
 */
#include "mail/SmtpTransmission.h"
#include "FakeClock.h"
#include "PythonServer.h"
#include "TestFiles.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::mail;

namespace {

// This is the length in milliseconds that SmtpTransmission is given as one minute. Rows that test
// waiting pass 200 to 400 instead, so time-outs end within seconds.
constexpr int kMinuteMs = 10000;

// This is the mail every test starts from: a two-line HTML letter, with the postmaster as sender.
// The recipients go through MailAddress::parseList, and the " ; " row expects that to leave no
// RCPT at all.
ReportMail reportMail(const QString& recipients) {
    ReportMail mail;
    mail.letter = QStringList{"<p>Rapport</p>", "<BR>"};
    mail.subject = "Omzet per maand";
    mail.sender = {"Taxi Centrale", "postmaster@taxi.nl"};
    mail.recipients = MailAddress::parseList(recipients);
    return mail;
}

// The settings point at a local server, with tls and login filling SmtpTls and SmtpLogin. Rows
// that need another password or host overwrite that field afterwards.
CompanySettings company(int port, bool tls, bool login) {
    CompanySettings settings;
    settings.CompanyName = "Taxi Centrale";
    settings.Postmaster = "postmaster@taxi.nl";
    settings.SmtpServer = "127.0.0.1";
    settings.SmtpPort = port;
    settings.SmtpUser = "jan";
    settings.SmtpPassword = "geheim-wachtwoord";
    settings.SmtpTls = tls;
    settings.SmtpLogin = login;
    return settings;
}

// The probe listens on a free local port and returns its number. The probe is destroyed on return,
// so nothing listens there any more and a connection is refused. If listen fails, serverPort gives
// 0.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

// The SMTP commands in a transcript, in order; message lines and TLS records are left out.
QByteArray commandVerbs(const QByteArray& transcript) {
    // The word boundary lets "MAIL FROM:" count as MAIL. Splitting on LF leaves a CR at each line
    // end, which the anchored start does not care about. For example "EHLO x\r\nSTARTTLS\r\n"
    // yields "EHLO STARTTLS".
    static const QRegularExpression command("^(EHLO|HELO|STARTTLS|AUTH|MAIL|RCPT|DATA|QUIT)\\b");
    QByteArrayList verbs;
    for (const QByteArray& line : transcript.split('\n')) {
        const QRegularExpressionMatch match = command.match(QString::fromLatin1(line));
        if (match.hasMatch())
            verbs << match.captured(1).toLatin1();
    }
    return verbs.join(' ');
}

QByteArray randomBytes(qsizetype size) {
    // The fixed seed gives the same bytes on every run. fillRange writes size / 4 words of 32
    // bits, and callers pass whole mebibytes, so every byte is written.
    QRandomGenerator random(11);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Whether the log holds just the expected line, written at 09:05, with "*" standing for any text; no
// line at all when nothing is expected.
bool logMatches(const QStringList& lines, const QString& expected) {
    if (expected.isEmpty())
        return lines.isEmpty();
    // Each piece is escaped, then the pieces are joined by ".*". For example "Time-out*" becomes
    // the anchored pattern 09:05Time\-out.*, so the literal parts must appear in order with
    // nothing outside the stars.
    QStringList pieces = expected.split('*');
    for (QString& piece : pieces)
        piece = QRegularExpression::escape(piece);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern("09:05" + pieces.join(".*")));
    // Exactly one line is allowed, so a second log line fails the check even when the first line
    // matches.
    return lines.size() == 1 && pattern.match(lines.first()).hasMatch();
}

QJsonObject json(const QByteArray& bytes) {
    // Output that is not a JSON object gives an empty object, so the field checks then fail
    // instead of crashing.
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

class SmtpTransmissionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_certDir;
    // The log takes its time from m_clock, and every expected line here starts with 09:05.
    FakeClock m_clock;
    ActivityLog m_log{m_clock};

    // "{tls}" stands for the certificate options that make the server offer STARTTLS.
    QStringList serverArguments(const QStringList& arguments) const {
        // For example {"{tls}", "--auth-required"} becomes --cert <dir>/cert.pem --key
        // <dir>/key.pem --auth-required. Every other argument passes unchanged.
        QStringList expanded;
        for (const QString& argument : arguments) {
            if (argument == "{tls}")
                expanded << "--cert" << m_certDir.filePath("cert.pem") << "--key"
                         << m_certDir.filePath("key.pem");
            else
                expanded << argument;
        }
        return expanded;
    }

    // What Python's email package makes of a received message.
    QJsonObject parsed(const QString& emlPath) const {
        QProcess parser;
        // The parse script is looked up in the directory named by ZELVAN_TEST_SUPPORT_DIR. If it
        // does not run or prints no JSON object, the result is empty and the checks fail.
        parser.start(
            "/usr/bin/python3",
            {QDir(qEnvironmentVariable("ZELVAN_TEST_SUPPORT_DIR")).filePath("parse_mail.py"), emlPath});
        parser.waitForFinished();
        return json(parser.readAllStandardOutput());
    }

private slots:
    void initTestCase() {
        // A proxy that nobody serves: the mail must still go straight to its server, as a system proxy
        // set for the web must never catch the SMTP connection.
        qputenv("http_proxy", "http://127.0.0.1:9");
        qputenv("https_proxy", "http://127.0.0.1:9");
        qputenv("all_proxy", "http://127.0.0.1:9");
        // This makes a self-signed certificate with an unencrypted key (-nodes) in m_certDir.
        // serverArguments points every {tls} row at it, and the directory lives as long as the
        // test object.
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=mail.test", "-keyout", m_certDir.filePath("key.pem"), "-out",
                                  m_certDir.filePath("cert.pem")});
        QVERIFY(openssl.waitForFinished());
        QCOMPARE(openssl.exitCode(), 0);
    }

    // The log is emptied before each row, so m_log.lines() holds only what this row's send wrote.
    void init() { m_log.replaceAll(QString()); }

    void portRule_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("configured");
        QTest::addColumn<int>("used");
        // With TLS chosen, a configured 465 is replaced by 25 while 587 stays. Without TLS the
        // port is used as set, 465 included.
        QTest::newRow("TLS, 465 -> 25") << true << 465 << 25;
        QTest::newRow("TLS, 587 as set") << true << 587 << 587;
        QTest::newRow("plain, 465 as set") << false << 465 << 465;
        QTest::newRow("plain, 25 as set") << false << 25 << 25;
    }
    void portRule() {
        QFETCH(bool, tls);
        QFETCH(int, configured);
        QFETCH(int, used);
        QCOMPARE(SmtpTransmission::serverPort(company(configured, tls, false)), used);
    }

    void exchangeWithAiosmtpd_data() {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("expectedLog"); // empty: delivered without a log line
        QTest::addColumn<bool>("expectTls");
        QTest::addColumn<QString>("expectAuthUser");
        QTest::addColumn<int>("expectAuthAttempts");

        // The server knows only this user and password. Rows differ in the password the client
        // sends.
        const QStringList credentials{"--user", "jan", "--password", "geheim-wachtwoord"};
        const QString two = "a@taxi.nl; b@taxi.nl";
        // With TLS off, zero login attempts are expected even though login is set, and the message
        // is still delivered.
        QTest::newRow("plain mode with login set: no authentication")
            << QStringList{"--plain-auth"} + credentials << false << true << "geheim-wachtwoord" << two << ""
            << false << "" << 0;
        QTest::newRow("TLS without login: STARTTLS, no AUTH")
            << QStringList{"{tls}"} << true << false << "geheim-wachtwoord" << two << "" << true << "" << 0;
        QTest::newRow("TLS with login, LOGIN offered: authenticated")
            << QStringList{"{tls}", "--auth-required"} + credentials << true << true << "geheim-wachtwoord"
            << two << "" << true << "jan" << 1;
        // A refused password is logged with the server's own reply and no message is stored. The
        // single attempt is still counted in auth.jsonl.
        QTest::newRow("TLS with login, wrong password")
            << QStringList{"{tls}", "--auth-required"} + credentials << true << true << "fout" << two
            << "535 5.7.8 Authentication credentials invalid" << false << "" << 1;
        // Without {tls} the server offers no STARTTLS. With TLS required, the transmission logs
        // the fact and sends nothing, and no login is tried.
        QTest::newRow("TLS, server without STARTTLS: nothing sent")
            << credentials << true << true << "geheim-wachtwoord" << two
            << "De SMTP-server 127.0.0.1 biedt geen STARTTLS aan; het bericht is niet verzonden" << false
            << "" << 0;
        // With LOGIN excluded, no login is tried (zero attempts). The server then refuses the
        // envelope with 530, and that reply is what gets logged.
        QTest::newRow("TLS with login, only PLAIN offered: envelope refused")
            << QStringList{"{tls}", "--auth-required", "--exclude-mechanism", "LOGIN"} + credentials << true
            << true << "geheim-wachtwoord" << two << "530 5.7.0 Authentication required" << false << "" << 0;
        // " ; " gives no address, so no RCPT is sent. The server's 503 to DATA is the failure that
        // ends up in the log.
        QTest::newRow("no recipient") << QStringList{} << false << false << ""
                                      << " ; "
                                      << "503 Error: need RCPT command" << false << "" << 0;
    }

    void exchangeWithAiosmtpd() {
        QFETCH(QStringList, serverArgs);
        QFETCH(bool, tls);
        QFETCH(bool, login);
        QFETCH(QString, password);
        QFETCH(QString, recipients);
        QFETCH(QString, expectedLog);
        QFETCH(bool, expectTls);
        QFETCH(QString, expectAuthUser);
        QFETCH(int, expectAuthAttempts);

        // Each row starts its own server, so the files checked below come from this one send.
        PythonServer server("smtp_server.py", serverArguments(serverArgs));
        QVERIFY(server.port() > 0);
        CompanySettings settings = company(server.port(), tls, login);
        settings.SmtpPassword = password;

        SmtpTransmission(m_log, m_clock, kMinuteMs).send(reportMail(recipients), settings, QString());

        // An empty expectedLog means delivery with nothing logged. Then, and only then, the server
        // must have stored message-1.json.
        QCOMPARE(m_log.lines(), expectedLog.isEmpty() ? QStringList() : QStringList{"09:05" + expectedLog});
        QCOMPARE(server.hasFile("message-1.json"), expectedLog.isEmpty());
        const QByteArray authLog = server.file("auth.jsonl");
        // auth.jsonl holds one line for each login attempt the server saw.
        QCOMPARE(authLog.count('\n'), expectAuthAttempts);
        if (!expectedLog.isEmpty())
            return;
        const QJsonObject received = json(server.file("message-1.json"));
        QCOMPARE(received["mail_from"].toString(), QString("postmaster@taxi.nl"));
        QCOMPARE(received["rcpt_tos"].toArray(), (QJsonArray{"a@taxi.nl", "b@taxi.nl"}));
        QCOMPARE(received["tls"].toBool(), expectTls);
        QCOMPARE(received["auth_user"].toString(), expectAuthUser);
        // The raw stored message must not contain the password's UTF-8 bytes.
        QVERIFY(!server.file("message-1.eml").contains(settings.SmtpPassword.toUtf8()));
    }

    void messageAsReceived_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("companyName");
        QTest::addColumn<QString>("pdfName"); // empty: no PDF at the path

        QTest::newRow("plain ASCII, PDF attached") << "Omzet per maand"
                                                   << "Taxi Centrale"
                                                   << "ZEL_VODO_Omzet.pdf";
        // The subject mixes non-ASCII, an em dash, more text than one header line holds, and a CR
        // LF followed by a Bcc line. It must parse back unchanged as the subject.
        QTest::newRow("specials and non-ASCII, long file name")
            << QString("Overzicht ritten \u00E9\u00E9n \u2014 maart, een omschrijving die langer is dan een "
                       "kopregel mag zijn\r\nBcc: x@y.nl")
            << "Taxi \"De Ster\", B.V. (Zn)"
            << QString("Rapport \u00C4\u00D6\u00DC ") + QString(70, 'x') + " \"kopie\".pdf";
        QTest::newRow("non-ASCII sender name, no PDF")
            << "Omzet" << QString("Taxibedrijf \u00C9\u00E9n") << "";
        // A plain ASCII name longer than 78 characters must be folded so no line passes 78, and it
        // must still parse back to the same name.
        QTest::newRow("plain sender name too long for one line")
            << "Omzet"
            << "Taxi Centrale Noord en Oost, Personenvervoer, Zorgvervoer en Leerlingenvervoer B.V."
            << "";
    }

    void messageAsReceived() {
        QFETCH(QString, subject);
        QFETCH(QString, companyName);
        QFETCH(QString, pdfName);

        QTemporaryDir pdfDir;
        // Without a PDF name the path points at a file that is never written. The row then expects
        // the HTML part alone and no log line.
        const QString pdfPath = pdfDir.filePath(pdfName.isEmpty() ? "ontbreekt.pdf" : pdfName);
        // The PDF starts with lines that are a lone dot, a double dot and a bare LF, all of which
        // the transfer must keep intact. Then 50,000 bytes from seed 7 follow, and the SHA-256 of
        // the whole file is compared at the end.
        QByteArray pdf = "%PDF-1.4\r\n.\r\n..\n.";
        QRandomGenerator random(7);
        for (int i = 0; i < 50000; ++i)
            pdf += char(random.bounded(256));
        if (!pdfName.isEmpty()) {
            QFile file(pdfPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf);
        }
        // A quoted display name that holds a comma must still parse as one address.
        ReportMail mail = reportMail("\"Jansen, Jan\" <jan@taxi.nl>, b@taxi.nl");
        mail.subject = subject;
        mail.sender.name = companyName;
        // Each letter line tests the body encoding: a leading dot, a trailing space, an empty
        // line, a tab and '=', a line of 16 × 30 + 5 = 485 characters, and a lone dot that would
        // end DATA if sent bare.
        mail.letter = QStringList{"<p>Geachte heer,</p>",
                                  ".punt aan het begin",
                                  "spatie aan het eind ",
                                  "",
                                  "\tTab en = teken",
                                  QString("\u00C9\u00E9n lange regel ").repeated(30) + "einde",
                                  "."};
        PythonServer server("smtp_server.py",
                            serverArguments({"{tls}", "--user", "jan", "--password", "geheim"}));
        QVERIFY(server.port() > 0);
        CompanySettings settings = company(server.port(), true, true);
        settings.SmtpPassword = "geheim";

        SmtpTransmission(m_log, m_clock, kMinuteMs).send(mail, settings, pdfPath);

        QCOMPARE(m_log.lines(), QStringList());
        const QJsonObject message = parsed(QDir(server.outDir()).filePath("message-1.eml"));
        // The parse script must report no defects, no line over 78 characters and no LF without a
        // CR anywhere in the message.
        QCOMPARE(message["defects"].toArray(), QJsonArray());
        QVERIFY2(message["max_line_length"].toInt() <= 78,
                 qPrintable(QString::number(message["max_line_length"].toInt())));
        QCOMPARE(message["bare_lf"].toBool(), false);
        QCOMPARE(message["content_type"].toString(), QString("multipart/mixed"));
        QCOMPARE(message["subject"].toString(), subject);
        QCOMPARE(message["from_name"].toString(), companyName);
        QCOMPARE(message["from_address"].toString(), QString("postmaster@taxi.nl"));
        QCOMPARE(message["to"].toArray(), (QJsonArray{"jan@taxi.nl", "b@taxi.nl"}));
        QCOMPARE(message["x_mailer"].toString(), QString("Zelvan"));
        QVERIFY(message["has_date"].toBool());
        // The Message-ID takes its domain from the postmaster address.
        QVERIFY(message["message_id"].toString().endsWith("@taxi.nl>"));

        const QJsonArray parts = message["parts"].toArray();
        QCOMPARE(parts.size(), pdfName.isEmpty() ? 1 : 2);
        const QJsonObject html = parts.at(0).toObject();
        QCOMPARE(html["content_type"].toString(), QString("text/html"));
        QCOMPARE(html["charset"].toString(), QString("utf-8"));
        // The HTML part decodes to the letter lines plus one empty string, so the body ends with a
        // line break after its last line.
        QCOMPARE(QJsonValue(html["lines"]).toVariant().toStringList(), mail.letter + QStringList{""});
        if (pdfName.isEmpty())
            return;
        const QJsonObject attachment = parts.at(1).toObject();
        QCOMPARE(attachment["content_type"].toString(), QString("application/pdf"));
        QCOMPARE(attachment["disposition"].toString(), QString("attachment"));
        // The file name comes back with its non-ASCII letters and quotes, and the hash proves the
        // attachment arrived byte for byte.
        QCOMPARE(attachment["filename"].toString(), pdfName);
        QCOMPARE(attachment["sha256"].toString(),
                 QString(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));
    }

    void exchangeWithScriptedServer_data() {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("minuteMs");
        QTest::addColumn<QString>("expectedLog"); // empty: delivered without a log line
        QTest::addColumn<QByteArray>("expectedVerbs");
        QTest::addColumn<bool>("messageReceived");

        // A 502 to EHLO makes the transmission try HELO and carry on to delivery.
        QTest::newRow("EHLO refused: HELO instead")
            << QStringList{"--reply", "EHLO=502 5.5.2 Error: command not recognized"} << false << kMinuteMs
            << "" << QByteArray("EHLO HELO MAIL RCPT DATA QUIT") << true;
        // The server answers 220 to STARTTLS but speaks no TLS, so the handshake fails. The stars
        // cover the port and the TLS error text, and no QUIT is sent on the broken channel.
        QTest::newRow("TLS handshake fails")
            << QStringList{"--reply", "STARTTLS=220 Go ahead"} << true << kMinuteMs
            << "TLS-handshake met de SMTP-server 127.0.0.1:* mislukt: *" << QByteArray("EHLO STARTTLS")
            << false;
        // A refused STARTTLS is logged with its reply, and the session still ends with QUIT.
        QTest::newRow("STARTTLS refused")
            << QStringList{"--reply", "STARTTLS=454 4.7.0 TLS not available"} << true << kMinuteMs
            << "454 4.7.0 TLS not available" << QByteArray("EHLO STARTTLS QUIT") << false;
        // Replies arrive in pieces, and the transmission must still assemble and follow them to
        // delivery.
        QTest::newRow("plain delivery, replies in pieces")
            << QStringList{"--trickle"} << false << kMinuteMs << "" << QByteArray("EHLO MAIL RCPT DATA QUIT")
            << true;
        // The client waits for a greeting that never comes, so it sends no command at all before
        // the time-out.
        QTest::newRow("silent server: time-out")
            << QStringList{"--silent"} << false << 200
            << "Time-out bij wachten op antwoord van de SMTP-server" << QByteArray() << false;
        // The connection drops at QUIT after the message was accepted, and nothing is logged.
        QTest::newRow("hangs up at QUIT after accepting the message")
            << QStringList{"--hang-up-at", "QUIT"} << false << kMinuteMs << ""
            << QByteArray("EHLO MAIL RCPT DATA QUIT") << true;
        QTest::newRow("data refused") << QStringList{"--reply", "DATA=554 5.7.1 Spam"} << false << kMinuteMs
                                      << "554 5.7.1 Spam" << QByteArray("EHLO MAIL RCPT DATA QUIT") << false;

        // The reply reader stops at its line limit long before a million lines, and no command
        // follows EHLO.
        QTest::newRow("a million continuation lines: refused at the limit")
            << QStringList{"--flood", "EHLO=1000000"} << false << kMinuteMs
            << "Ongeldig antwoord van de SMTP-server: antwoord te lang" << QByteArray("EHLO") << false;
        // The lines keep coming, yet the wait still ends at the time-out, so a new line does not
        // make the client wait forever.
        QTest::newRow("a reply that never ends: time-out while lines keep coming")
            << QStringList{"--endless", "EHLO"} << false << 200
            << "Time-out bij wachten op antwoord van de SMTP-server" << QByteArray("EHLO") << false;
        // A 550 and a 250 in one reply are refused as invalid rather than read as the last line's
        // 250. Nothing more is sent after RCPT.
        QTest::newRow("refusal and acceptance in one reply: not taken as accepted")
            << QStringList{"--reply", "RCPT=550-No such user|250 OK"} << false << kMinuteMs
            << "Ongeldig antwoord van de SMTP-server: verschillende codes in één antwoord: 550 No such "
               "user, 250 OK"
            << QByteArray("EHLO MAIL RCPT") << false;
        // The server sends 354 and 250 OK together. The line left over after 354 is logged as
        // unexpected, and the message is never written, so no .eml exists.
        QTest::newRow("unsolicited line after 354: message not sent")
            << QStringList{"--reply", "DATA=354 Go ahead|250 OK", "--reply", ".=554 5.7.1 Rejected"} << false
            << kMinuteMs << "Onverwacht antwoord van de SMTP-server: 250 OK"
            << QByteArray("EHLO MAIL RCPT DATA") << false;
        // After the data the server sends 250 OK and then 554. The 554 waiting behind the
        // acceptance is logged as unexpected and no QUIT follows, although the server has stored
        // the message.
        QTest::newRow("stale acceptance before the refusal of the message: the refusal is logged")
            << QStringList{"--reply", ".=250 OK|554 5.7.1 Rejected"} << false << kMinuteMs
            << "Onverwacht antwoord van de SMTP-server: 554 5.7.1 Rejected"
            << QByteArray("EHLO MAIL RCPT DATA") << true;
        // The server answers the end of data only after 1.5 s. At 300 ms per minute, the wait
        // after the data must still outlast that delay.
        QTest::newRow("acceptance after a long scan of the message")
            << QStringList{"--delay", ".=1.5"} << false << 300 << "" << QByteArray("EHLO MAIL RCPT DATA QUIT")
            << true;
        // A 60 s delay outlasts the wait after the data at 200 ms per minute. The message is
        // stored, but no QUIT follows the time-out.
        QTest::newRow("no answer after the message: time-out after ten minutes")
            << QStringList{"--delay", ".=60"} << false << 200
            << "Time-out bij wachten op antwoord van de SMTP-server" << QByteArray("EHLO MAIL RCPT DATA")
            << true;
    }

    void exchangeWithScriptedServer() {
        QFETCH(QStringList, serverArgs);
        QFETCH(bool, tls);
        QFETCH(int, minuteMs);
        QFETCH(QString, expectedLog);
        QFETCH(QByteArray, expectedVerbs);
        QFETCH(bool, messageReceived);

        PythonServer server("scripted_smtp_server.py", serverArgs);
        QVERIFY(server.port() > 0);

        SmtpTransmission(m_log, m_clock, minuteMs)
            .send(reportMail("a@taxi.nl"), company(server.port(), tls, false), QString());

        // The whole log goes into the failure text, so a mismatch shows what was written.
        QVERIFY2(logMatches(m_log.lines(), expectedLog), qPrintable(m_log.lines().join('\n')));
        QCOMPARE(commandVerbs(server.file("transcript.txt")), expectedVerbs);
        QCOMPARE(server.hasFile("message-1.eml"), messageReceived);
    }

    // One mistyped address must not keep the report from the others.
    void refusedRecipientDoesNotStopTheOthers() {
        // The server refuses RCPT for this one address only.
        PythonServer server("smtp_server.py", {"--refuse-rcpt", "weg@taxi.nl"});
        QVERIFY(server.port() > 0);

        const SendOutcome outcome = SmtpTransmission(m_log, m_clock, kMinuteMs)
                                        .send(reportMail("a@taxi.nl, weg@taxi.nl, b@taxi.nl"),
                                              company(server.port(), false, false), QString());

        // accepted is true while sentToAll is false. The message went to the other two, and the
        // refusal is kept with its address, code and full reply.
        QVERIFY(outcome.accepted);
        QVERIFY(!outcome.sentToAll());
        QCOMPARE(outcome.acceptedRecipients, (QStringList{"a@taxi.nl", "b@taxi.nl"}));
        QCOMPARE(outcome.refused.size(), 1);
        QCOMPARE(outcome.refused.first().address, QString("weg@taxi.nl"));
        QCOMPARE(outcome.refused.first().code, 550);
        QCOMPARE(outcome.refused.first().reply,
                 QString("550 5.1.1 <weg@taxi.nl>: Recipient address rejected"));
        QCOMPARE(outcome.serverReply, QString("250 Message accepted for delivery"));
        // A partial refusal is still logged, as one line for the refused address.
        QCOMPARE(m_log.lines(), QStringList{"09:05Ontvanger weg@taxi.nl geweigerd: 550 5.1.1 <weg@taxi.nl>: "
                                            "Recipient address rejected"});
        QCOMPARE(json(server.file("message-1.json"))["rcpt_tos"].toArray(),
                 (QJsonArray{"a@taxi.nl", "b@taxi.nl"}));
        // The header still names everybody the report was meant for.
        QVERIFY(server.file("message-1.eml").contains("weg@taxi.nl"));
    }

    // The ledger keeps the Message-ID to find the delivery in a mail server's log.
    void messageIdIsTheMessagesOwn() {
        PythonServer server("smtp_server.py", {});
        QVERIFY(server.port() > 0);
        const SendOutcome outcome =
            SmtpTransmission(m_log, m_clock, kMinuteMs)
                .send(reportMail("a@taxi.nl"), company(server.port(), false, false), QString());
        // A Message-ID made by the transmission has one local part with no space, angle bracket or
        // @, plus the postmaster's domain. The stored header must carry the same ID the outcome
        // reports.
        QVERIFY2(QRegularExpression("^<[^<>@ ]+@taxi\\.nl>$").match(outcome.messageId).hasMatch(),
                 qPrintable(outcome.messageId));
        QCOMPARE(parsed(QDir(server.outDir()).filePath("message-1.eml"))["message_id"].toString(),
                 outcome.messageId);
    }

    // A later try for recipients refused for the time being: the same message, to them alone.
    void laterTryReachesOnlyTheRecipientsStillDue() {
        PythonServer server("smtp_server.py", {});
        QVERIFY(server.port() > 0);
        ReportMail mail = reportMail("a@taxi.nl, b@taxi.nl");
        // envelopeRecipients limits RCPT to the second address while the To header keeps both. The
        // given messageId is used instead of a new one.
        mail.envelopeRecipients = MailAddress::parseList("b@taxi.nl");
        mail.messageId = "<levering-17.3@taxi.nl>";

        const SendOutcome outcome = SmtpTransmission(m_log, m_clock, kMinuteMs)
                                        .send(mail, company(server.port(), false, false), QString());

        QVERIFY(outcome.sentToAll());
        QCOMPARE(outcome.acceptedRecipients, QStringList{"b@taxi.nl"});
        QCOMPARE(outcome.messageId, mail.messageId);
        QCOMPARE(json(server.file("message-1.json"))["rcpt_tos"].toArray(), QJsonArray{"b@taxi.nl"});
        const QJsonObject message = parsed(QDir(server.outDir()).filePath("message-1.eml"));
        QCOMPARE(message["to"].toArray(), (QJsonArray{"a@taxi.nl", "b@taxi.nl"}));
        QCOMPARE(message["message_id"].toString(), mail.messageId);
    }

    // The delivery is recorded before the goodbye, so a program killed while the server takes its time
    // to answer QUIT does not leave a delivered report looking unsent.
    void acceptanceIsAnnouncedBeforeTheGoodbye() {
        PythonServer server("scripted_smtp_server.py", {"--reply", "QUIT=554 5.0.0 Go away"});
        QVERIFY(server.port() > 0);
        SmtpTransmission transmission(m_log, m_clock, kMinuteMs);
        QByteArray verbsWhenAccepted;
        SendOutcome announced;
        // The handler runs when the server accepts the data. It records the transcript at that
        // moment and then throws an AppError.
        transmission.setAcceptedHandler([&](const SendOutcome& outcome) {
            verbsWhenAccepted = commandVerbs(server.file("transcript.txt"));
            announced = outcome;
            throw AppError("database is locked");
        });

        const SendOutcome outcome =
            transmission.send(reportMail("a@taxi.nl"), company(server.port(), false, false), QString());

        // At acceptance the transcript ends with DATA, so the handler ran before QUIT was sent.
        QCOMPARE(verbsWhenAccepted, QByteArray("EHLO MAIL RCPT DATA"));
        QVERIFY(announced.accepted);
        QCOMPARE(announced.messageId, outcome.messageId);
        QVERIFY(outcome.sentToAll());
        // The handler's error is logged, not thrown out of send, and QUIT is still sent. The 554
        // to QUIT does not undo the delivery.
        QCOMPARE(m_log.lines(), QStringList{"09:05database is locked"});
        QCOMPARE(commandVerbs(server.file("transcript.txt")), QByteArray("EHLO MAIL RCPT DATA QUIT"));
    }

    // What a failure means for the next try: transient ones may pass, permanent ones need a person, and
    // a message written out without a verdict may have been delivered.
    void outcomeOfTheExchange_data() {
        // "closed" is never passed to a server. It makes the row aim at closedPort() instead.
        QTest::addColumn<QStringList>("serverArgs"); // {"closed"}: nothing listens on the port
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<int>("pdfMegabytes");
        QTest::addColumn<int>("minuteMs");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("transient");
        QTest::addColumn<bool>("unknown");
        QTest::addColumn<QStringList>("acceptedRecipients");
        QTest::addColumn<QStringList>("transientlyRefused");
        QTest::addColumn<int>("refusedCount");

        const QString one = "a@taxi.nl";
        const QString two = "a@taxi.nl, weg@taxi.nl";
        const QStringList none;
        // transient marks a failure worth another try, and unknown marks a message written out
        // without a verdict. Neither is set on any accepted row.
        QTest::newRow("refused connection")
            << QStringList{"closed"} << one << 0 << kMinuteMs << false << true << false << none << none << 0;
        QTest::newRow("421 greeting") << QStringList{"--reply", "GREETING=421 4.3.2 Service not available"}
                                      << one << 0 << kMinuteMs << false << true << false << none << none << 0;
        QTest::newRow("silent server: time-out")
            << QStringList{"--silent"} << one << 0 << 200 << false << true << false << none << none << 0;
        // A 421 at RCPT makes the whole exchange transient, and no recipient is counted as
        // refused.
        QTest::newRow("421 at RCPT: the server leaves")
            << QStringList{"--reply", "RCPT=421 4.4.5 Too busy"} << two << 0 << kMinuteMs << false << true
            << false << none << none << 0;
        QTest::newRow("550 at RCPT for one of two: sent to the other")
            << QStringList{"--reply-rcpt", "weg@taxi.nl=550 5.1.1 Unknown user"} << two << 0 << kMinuteMs
            << true << false << false << QStringList{"a@taxi.nl"} << none << 1;
        // One 450 beside an accepted recipient leaves the message sent and the outcome not
        // transient. transientlyRefused names the busy mailbox for a later try.
        QTest::newRow("450 at RCPT for one of two: sent to the other, that one later")
            << QStringList{"--reply-rcpt", "weg@taxi.nl=450 4.2.1 Mailbox busy"} << two << 0 << kMinuteMs
            << true << false << false << QStringList{"a@taxi.nl"} << QStringList{"weg@taxi.nl"} << 1;
        QTest::newRow("550 at RCPT for all: permanent")
            << QStringList{"--reply", "RCPT=550 5.1.1 Unknown user"} << two << 0 << kMinuteMs << false
            << false << false << none << none << 2;
        QTest::newRow("451 at RCPT for all: transient")
            << QStringList{"--reply", "RCPT=451 4.3.0 Greylisted"} << two << 0 << kMinuteMs << false << true
            << false << none << QStringList{"a@taxi.nl", "weg@taxi.nl"} << 2;
        // --reply gives every RCPT a 450 and --reply-rcpt overrides it with 550 for one address.
        // One permanent refusal makes the failure permanent, while transientlyRefused still lists
        // the 450 recipient.
        QTest::newRow("450 and 550 at RCPT: permanent")
            << QStringList{"--reply", "RCPT=450 4.2.1 Mailbox busy", "--reply-rcpt",
                           "weg@taxi.nl=550 5.1.1 Unknown user"}
            << two << 0 << kMinuteMs << false << false << false << none << QStringList{"a@taxi.nl"} << 2;
        QTest::newRow("451 after the data") << QStringList{"--reply", ".=451 4.3.0 Try again later"} << one
                                            << 0 << kMinuteMs << false << true << false << none << none << 0;
        QTest::newRow("554 after the data") << QStringList{"--reply", ".=554 5.7.1 Spam"} << one << 0
                                            << kMinuteMs << false << false << false << none << none << 0;
        // 16 MiB of PDF keeps the upload going long enough for the server to hang up in the middle
        // of it. A broken upload counts as transient, not unknown.
        QTest::newRow("dropped in the middle of the data")
            << QStringList{"--hang-up-in-message"} << one << 16 << kMinuteMs << false << true << false << none
            << none << 0;
        // The data was written but no reply came before the wait ended, so delivery is unknown
        // rather than failed.
        QTest::newRow("no verdict after the data: unknown")
            << QStringList{"--delay", ".=60"} << one << 0 << 200 << false << false << true << none << none
            << 0;
        // Once the data got 250, a 554 to QUIT still leaves the message accepted.
        QTest::newRow("554 to QUIT after the acceptance: sent")
            << QStringList{"--reply", "QUIT=554 5.0.0 Go away"} << one << 0 << kMinuteMs << true << false
            << false << QStringList{"a@taxi.nl"} << none << 0;
    }
    void outcomeOfTheExchange() {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, recipients);
        QFETCH(int, pdfMegabytes);
        QFETCH(int, minuteMs);
        QFETCH(bool, accepted);
        QFETCH(bool, transient);
        QFETCH(bool, unknown);
        QFETCH(QStringList, acceptedRecipients);
        QFETCH(QStringList, transientlyRefused);
        QFETCH(int, refusedCount);

        QTemporaryDir pdfDir;
        const QString pdfPath = pdfDir.filePath("groot.pdf");
        if (pdfMegabytes > 0)
            TestFiles::write(pdfPath, randomBytes(pdfMegabytes * 1024 * 1024));
        const bool listening = serverArgs != QStringList{"closed"};
        // optional lets the closed-port row start no server, while a started one lives until the
        // row ends.
        std::optional<PythonServer> server;
        if (listening) {
            server.emplace("scripted_smtp_server.py", serverArgs);
            QVERIFY(server->port() > 0);
        }

        const SendOutcome outcome =
            SmtpTransmission(m_log, m_clock, minuteMs)
                .send(reportMail(recipients),
                      company(listening ? server->port() : closedPort(), false, false), pdfPath);

        QCOMPARE(outcome.accepted, accepted);
        QCOMPARE(outcome.transient, transient);
        QCOMPARE(outcome.unknown, unknown);
        QCOMPARE(outcome.acceptedRecipients, acceptedRecipients);
        QCOMPARE(outcome.transientlyRefused(), transientlyRefused);
        QCOMPARE(outcome.refused.size(), refusedCount);
        // The scripted server accepts with 250 OK, and serverReply stays empty on every failure.
        QCOMPARE(outcome.serverReply, accepted ? QString("250 OK") : QString());
        // error is set exactly when the message was not accepted, and then it is also the one log
        // line.
        QCOMPARE(outcome.error.isEmpty(), accepted);
        if (!accepted)
            QCOMPARE(m_log.lines(), QStringList{"09:05" + outcome.error});
    }

    // RFC 5321 asks for QUIT after a refusal too; a server that sees "lost connection after AUTH" again
    // and again takes the client for an attacker. After a 421 or a broken connection nobody listens.
    // A refused login stays refused until someone corrects the settings: trying it again only risks a
    // locked account.
    void goodbyeAfterAFailure_data() {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("expectedLog");
        QTest::addColumn<QByteArray>("expectedVerbs");
        QTest::addColumn<bool>("transient");

        const QString one = "a@taxi.nl";
        const QString two = "a@taxi.nl, b@taxi.nl";
        // EHLO is sent again after STARTTLS. After the refused AUTH, QUIT follows and transient
        // stays false, so the login is not tried again without a person.
        QTest::newRow("535 after AUTH")
            << QStringList{"{tls}", "--reply", "AUTH-PASSWORD=535 5.7.8 Authentication credentials invalid"}
            << true << one << "535 5.7.8 Authentication credentials invalid"
            << QByteArray("EHLO STARTTLS EHLO AUTH QUIT") << false;
        QTest::newRow("554 at RCPT") << QStringList{"--reply", "RCPT=554 5.7.1 Relay access denied"} << false
                                     << one << "Ontvanger a@taxi.nl geweigerd: 554 5.7.1 Relay access denied"
                                     << QByteArray("EHLO MAIL RCPT QUIT") << false;
        // Both refusals end up in one log line, joined by semicolons.
        QTest::newRow("550 at RCPT for both")
            << QStringList{"--reply", "RCPT=550 5.1.1 Unknown user"} << false << two
            << "Ontvanger a@taxi.nl geweigerd: 550 5.1.1 Unknown user; Ontvanger b@taxi.nl geweigerd: 550 "
               "5.1.1 Unknown user"
            << QByteArray("EHLO MAIL RCPT RCPT QUIT") << false;
        QTest::newRow("552 after the data")
            << QStringList{"--reply", ".=552 5.3.4 Message size exceeds fixed limit"} << false << one
            << "552 5.3.4 Message size exceeds fixed limit" << QByteArray("EHLO MAIL RCPT DATA QUIT")
            << false;
        // A missing STARTTLS counts as transient and ends with QUIT.
        QTest::newRow("no STARTTLS") << QStringList{"--reply", "EHLO=250-mail.test|250 8BITMIME"} << true
                                     << one
                                     << "De SMTP-server 127.0.0.1 biedt geen STARTTLS aan; het bericht is "
                                        "niet verzonden"
                                     << QByteArray("EHLO QUIT") << true;
        // With SIZE 200 announced, the message is measured before MAIL and refused, followed by
        // QUIT. The star covers its size in bytes.
        QTest::newRow("larger than the SIZE announced: refused before the upload")
            << QStringList{"--reply", "EHLO=250-mail.test|250-SIZE 200|250 STARTTLS"} << false << one
            << "Het bericht is te groot voor de SMTP-server: * bytes, de server neemt hoogstens 200 bytes "
               "aan; het bericht is niet verzonden"
            << QByteArray("EHLO QUIT") << false;
        // A SIZE keyword without a number sets no limit, and delivery goes ahead.
        QTest::newRow("SIZE without a limit")
            << QStringList{"--reply", "EHLO=250-mail.test|250 SIZE"} << false << one << ""
            << QByteArray("EHLO MAIL RCPT DATA QUIT") << false;
        // After 421 no QUIT is sent, and the failure counts as transient.
        QTest::newRow("421 at RCPT: nobody listens")
            << QStringList{"--reply", "RCPT=421 4.4.5 Too busy"} << false << one << "421 4.4.5 Too busy"
            << QByteArray("EHLO MAIL RCPT") << true;
    }
    void goodbyeAfterAFailure() {
        QFETCH(QStringList, serverArgs);
        QFETCH(bool, tls);
        QFETCH(QString, recipients);
        QFETCH(QString, expectedLog);
        QFETCH(QByteArray, expectedVerbs);
        QFETCH(bool, transient);

        PythonServer server("scripted_smtp_server.py", serverArguments(serverArgs));
        QVERIFY(server.port() > 0);

        // Login is set on every row, but AUTH appears only in the TLS row that gets past STARTTLS.
        const SendOutcome outcome =
            SmtpTransmission(m_log, m_clock, kMinuteMs)
                .send(reportMail(recipients), company(server.port(), tls, true), QString());

        QVERIFY2(logMatches(m_log.lines(), expectedLog), qPrintable(m_log.lines().join('\n')));
        QCOMPARE(commandVerbs(server.file("transcript.txt")), expectedVerbs);
        QCOMPARE(outcome.transient, transient);
    }

    // The message is larger than the socket buffers, so its writing has to wait for the server.
    void slowReaderGetsTheWholeMessage() {
        QTemporaryDir pdfDir;
        const QString pdfPath = pdfDir.filePath("groot.pdf");
        const qsizetype pdfSize = 6 * 1024 * 1024;
        TestFiles::write(pdfPath, randomBytes(pdfSize));
        // The server reads slowly, so the client's writes must wait for it. The 400 ms minute must
        // still allow the whole upload.
        PythonServer server("scripted_smtp_server.py", {"--read-rate", "3000000"});
        QVERIFY(server.port() > 0);

        SmtpTransmission(m_log, m_clock, 400)
            .send(reportMail("a@taxi.nl"), company(server.port(), false, false), pdfPath);

        QCOMPARE(m_log.lines(), QStringList());
        // 6 MiB × 4/3 is 8,388,608 bytes. The stored message must be larger, which a cut-off
        // upload would not be.
        QVERIFY(server.file("message-1.eml").size() > pdfSize * 4 / 3);
    }

    void unreachableServerIsLogged_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expectedLog");
        // The port is picked once while the table is built, and nothing listens on it when the row
        // runs.
        const int closed = closedPort();
        QTest::newRow("closed port") << "127.0.0.1" << closed
                                     << QString("Geen verbinding met de SMTP-server 127.0.0.1:%1: verbinding "
                                                "geweigerd")
                                            .arg(closed);
        // The empty label between the two dots makes a host name that no lookup can resolve.
        QTest::newRow("a name that cannot exist")
            << "mail..example" << 587
            << "Geen verbinding met de SMTP-server mail..example:587: servernaam niet gevonden";
        // A blank server name is refused before any connection is tried.
        QTest::newRow("no server set")
            << " " << 25 << "Geen SMTP-server ingesteld; het bericht is niet verzonden";
        // 70000 is above 65535, the highest TCP port.
        QTest::newRow("port out of range") << "127.0.0.1" << 70000 << "Ongeldige SMTP-poort: 70000";
    }
    void unreachableServerIsLogged() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, expectedLog);
        CompanySettings settings = company(port, false, false);
        settings.SmtpServer = host;
        SmtpTransmission(m_log, m_clock, kMinuteMs).send(reportMail("a@taxi.nl"), settings, QString());
        // Each of these failures gives exactly one log line and no exception.
        QCOMPARE(m_log.lines(), QStringList{"09:05" + expectedLog});
    }

    void unusableAddressFailsBeforeTheExchange_data() {
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("messageId");
        // The rows are: an address followed by CR LF and a second command, a missing @, a local
        // part of 250 characters, and a Message-ID that carries an extra header line or lacks
        // angle brackets.
        QTest::newRow("command injection") << "a@taxi.nl\r\nRSET"
                                           << "";
        QTest::newRow("no @") << "a@taxi.nl, piet.jansen.nl"
                              << "";
        QTest::newRow("longer than SMTP allows") << QString(250, 'x') + "@taxi.nl"
                                                 << "";
        QTest::newRow("header injection through the Message-ID") << "a@taxi.nl"
                                                                 << "<x@taxi.nl>\r\nBcc: y@z.nl";
        QTest::newRow("Message-ID without angle brackets") << "a@taxi.nl"
                                                           << "x@taxi.nl";
    }
    void unusableAddressFailsBeforeTheExchange() {
        QFETCH(QString, recipients);
        QFETCH(QString, messageId);
        PythonServer server("scripted_smtp_server.py", {});
        QVERIFY(server.port() > 0);
        ReportMail mail = reportMail(recipients);
        mail.messageId = messageId;
        // For these, send throws AppError instead of logging, as the server failures above do.
        QVERIFY_THROWS_EXCEPTION(AppError, SmtpTransmission(m_log, m_clock, kMinuteMs)
                                               .send(mail, company(server.port(), false, false), QString()));
        // Nothing is logged and the transcript stays empty, so no command reached the server.
        QVERIFY(m_log.lines().isEmpty());
        QVERIFY(server.file("transcript.txt").isEmpty());
    }
};

QTEST_GUILESS_MAIN(SmtpTransmissionTest)
#include "SmtpTransmissionTest.moc"
