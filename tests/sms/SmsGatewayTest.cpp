// The gateway client against a real gateway on loopback: both request forms byte for byte, what each reply
// means, failures, and the password kept out of the log.
#include "sms/SmsGateway.h"
#include "FakeClock.h"
#include "RecordingDialogs.h"
#include "WebPostServer.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "sms/TWebPost.h"

#include <QtTest>
#include <memory>

using namespace zelvan::core;
using namespace zelvan::sms;

namespace {
// Tests the SMS gateway client against a local server started per test: the exact request line for
// the POST and GET forms, the log line each reply produces, failures passed on through the
// poster's error handler, and the password masked in whatever is logged. init builds a fresh log,
// poster and gateway for each test function, and the gateway reads m_settings through a lambda on
// every send, so a test can change the settings between sends. The settings helper fills
// m_settings with fixed values whose encoded forms appear verbatim in the expected rows.
const QString kPassword = QStringLiteral("ge+heim");
} // namespace

class SmsGatewayTest : public QObject {
    Q_OBJECT

private slots:
    // m_settings goes back to a default-constructed value so no row inherits the server or form of
    // the one before.
    void init() {
        m_settings = SmsSettings();
        m_log = std::make_unique<ActivityLog>(m_clock);
        m_post = std::make_unique<TWebPost>(m_dialogs);
        // The lambda captures this and returns m_settings by value on each call, so edits made
        // after construction, as in portOfTheServerSetting, take effect on the next send.
        m_gateway = std::make_unique<SmsGateway>([this] { return m_settings; }, *m_post, *m_log);
        // A fixed reference makes the GET form's request line predictable: it ends in
        // "&reference=4711".
        m_gateway->reference = [] { return 4711; };
        // Forwarding the poster's errors to the gateway is what puts connection and status
        // failures into the activity log rather than into a dialog.
        m_post->OnError = [this](QObject* sender, const QString& text, int code) {
            m_gateway->WebPost1Error(sender, text, code);
        };
    }
    // The gateway holds references to the poster and the log, so it is destroyed first; otherwise
    // init's reassignment of m_log would leave the old gateway briefly referring to a destroyed
    // log.
    void cleanup() {
        m_gateway.reset();
        m_post.reset();
    }

    // Values are percent-encoded in Windows-1252; the literal parts and their order are fixed.
    void requestForms_data() {
        QTest::addColumn<int>("gateway");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("requestLine");
        // Both prefixes already carry the encoded user name and password ("+" becomes %2B); each
        // row appends only the message and the tail.
        const QByteArray post = "POST /sms/send.php?userid=zelvan&passw=ge%2Bheim&text=";
        const QByteArray get =
            "GET /sms/send.php?username=zelvan&password=ge%2Bheim&destination=%2B316&body=";
        QTest::newRow("post, test values")
            << 0 << 0 << "ZELVAN TESTBERICHT"
            << post + "ZELVAN%20TESTBERICHT&gsm=%2B316&sender=Zelvan%20BV HTTP/1.1";
        QTest::newRow("get, test values")
            << 1 << 0 << "ZELVAN TESTBERICHT"
            << get + "ZELVAN%20TESTBERICHT&sender=Zelvan%20BV&reference=4711 HTTP/1.1";
        // Worked encoding: "&" gives %26, "=" %3D, "," %2C, "!" %21, a space %20, and in
        // Windows-1252 "€" is byte 0x80 and "é" 0xE9, hence %805 and caf%E9.
        QTest::newRow("reserved and accented")
            << 0 << 0 << "Rit & retour = €5, café!"
            << post + "Rit%20%26%20retour%20%3D%20%805%2C%20caf%E9%21&gsm=%2B316&sender=Zelvan%20BV HTTP/1.1";
        // 200 letters: with cutting on, only the first 160 go out, which is all 150 "a" and the
        // first 10 "b".
        const QString longMessage = QString(150, QLatin1Char('a')) + QString(50, QLatin1Char('b'));
        const QByteArray first160 = QByteArray(150, 'a') + QByteArray(10, 'b');
        QTest::newRow("post cut to 160")
            << 0 << 1 << longMessage << post + first160 + "&gsm=%2B316&sender=Zelvan%20BV HTTP/1.1";
        // Gateway value 2 still selects the GET form, since settings maps every non-zero value to
        // Get.
        QTest::newRow("get cut to 160")
            << 2 << 1 << longMessage << get + first160 + "&sender=Zelvan%20BV&reference=4711 HTTP/1.1";
        // With cutting off, all 200 letters are sent; toLatin1 gives the expected bytes because
        // the message is plain ASCII and needs no escaping.
        QTest::newRow("sent whole") << 1 << 0 << longMessage
                                    << get + longMessage.toLatin1() +
                                           "&sender=Zelvan%20BV&reference=4711 HTTP/1.1";
    }
    void requestForms() {
        QFETCH(int, gateway);
        QFETCH(int, cut);
        QFETCH(QString, message);
        QFETCH(QByteArray, requestLine);
        WebPostServer server({"--reply", "ok"});
        settings(gateway, gatewayAt(server.port()), cut);
        m_gateway->VerzendenSMSViaGateway(message, QStringLiteral("+316"));
        QCOMPARE(server.requestLine(), requestLine);
        // Both forms carry everything in the request line, the POST form included, so the body
        // stays empty.
        QCOMPARE(server.body(), QByteArray());
    }

    // Success only from the success code alone; a failure code at the start, alone or before a text, gives
    // its text; anything else is an unknown answer, shortened, and an empty reply is not logged.
    void replyMeanings_data() {
        QTest::addColumn<int>("gateway");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("logged");
        // Each form has its own code table; the same number (95, 96, 97, 98, 99) means different
        // things in the two forms.
        const QList<QPair<QString, QString>> post{
            {"0", "SMS- bericht met succes verzonden"},
            {"99", "SMS- bericht werd niet verzonden"},
            {"91", "SMS- niet alle berichten konden worden verstuurd"},
            {"97", "SMS- bericht werd niet verzonden, onvoldoende krediet"},
            {"98", "SMS- bericht werd niet verzonden, uw IP adres werd geweigerd"},
            {"92", "SMS- bericht werd niet verzonden, foutief wachtwoord"},
            {"95", "SMS- afzender is onjuist"},
            {"96", "SMS- er zijn lege velden"}};
        const QList<QPair<QString, QString>> get{
            {"01", "SMS- bericht met succes verzonden"},
            {"69", "SMS- er is een verkeerde timestamp notatie gebruikt"},
            {"71", "SMS- de timestamp ligt in het verleden"},
            {"72", "SMS- het bericht is te lang"},
            {"89", "SMS- ongeldige afzender"},
            {"93", "SMS- 1 of meerdere ontvangers zijn ongeldig"},
            {"95", "SMS- er is geen of een leeg bericht meegegeven"},
            {"96", "SMS- bericht werd niet verzonden, onvoldoende krediet"},
            {"97", "SMS- ongeldige gebruikersnaam en/of wachtwoord"},
            {"98", "SMS- uw IP adres is niet toegestaan met dit account"},
            {"99", "SMS- kan geen verbinding maken met server"}};
        for (const auto& [code, text] : post)
            QTest::addRow("post %s", qPrintable(code)) << 0 << code << text;
        for (const auto& [code, text] : get)
            QTest::addRow("get %s", qPrintable(code)) << 1 << code << text;
        const QString unknown = "SMS- onbekend antwoord van de gateway, niet als verzonden geteld: ";
        // White space around a lone code is trimmed before matching, so " 01\r\n" counts as
        // success.
        QTest::newRow("code alone, white space around") << 1 << " 01\r\n"
                                                        << "SMS- bericht met succes verzonden";
        QTest::newRow("failure code with a text") << 0 << "97: geen krediet"
                                                  << "SMS- bericht werd niet verzonden, onvoldoende krediet";
        // Only the leading code decides: "97;01" reports the GET form's 97 even though a success
        // code follows.
        QTest::newRow("failure code before another") << 1 << "97;01"
                                                     << "SMS- ongeldige gebruikersnaam en/of wachtwoord";
        // A success code counts only when it stands alone; followed by text it becomes an unknown
        // answer.
        QTest::newRow("success code with a text")
            << 0 << "0 messages accepted" << unknown + "0 messages accepted";
        QTest::newRow("number inside a text") << 0 << "Status: 0\r\n" << unknown + "Status: 0";
        // Runs of white space, newlines included, collapse to one space and the trailing newline
        // is dropped before the reply is logged.
        QTest::newRow("html page") << 0
                                   << "<html>\n<body>\n  <h1>Onderhoud</h1> tot 01:00 uur\n</body></html>\n"
                                   << unknown +
                                          "<html> <body> <h1>Onderhoud</h1> tot 01:00 uur </body></html>";
        // 300 characters are cut to the first 120 plus an ellipsis.
        QTest::newRow("long reply shortened")
            << 0 << QString(300, QLatin1Char('x')) << unknown + QString(120, QLatin1Char('x')) + "…";
        QTest::newRow("100 is no code") << 0 << "100" << unknown + "100";
        QTest::newRow("1 is not 01") << 1 << "1" << unknown + "1";
        // The POST form's success code "0" is unknown to the GET form.
        QTest::newRow("a code of the other form") << 1 << "0" << unknown + "0";
        QTest::newRow("no code") << 0 << "OK" << unknown + "OK";
        // An empty reply leaves the log empty rather than logging an empty unknown answer.
        QTest::newRow("empty reply") << 0 << ""
                                     << "";
    }
    void replyMeanings() {
        QFETCH(int, gateway);
        QFETCH(QString, reply);
        QFETCH(QString, logged);
        WebPostServer server({"--reply", reply});
        settings(gateway, gatewayAt(server.port()));
        m_gateway->VerzendenSMSViaGateway(QStringLiteral("Hallo"), QStringLiteral("0612345678"));
        // Every expected line starts with 09:05, the time the log takes from m_clock, then the
        // "SMS taak" prefix.
        QCOMPARE(m_log->lines(), logged.isEmpty()
                                     ? QStringList()
                                     : QStringList{QStringLiteral("09:05 - SMS taak: ") + logged});
    }

    void emptyMessageOrNumberSendsNothing() {
        WebPostServer server({"--reply", "0"});
        settings(0, gatewayAt(server.port()));
        // An empty message and an empty number each throw SilentAbort and each log the same check
        // message once, giving two identical lines.
        for (const auto& [message, number] : QList<QPair<QString, QString>>{{"", "+316"}, {"Hallo", ""}})
            QVERIFY_THROWS_EXCEPTION(SilentAbort, m_gateway->VerzendenSMSViaGateway(message, number));
        QCOMPARE(
            m_log->lines(),
            QStringList(2, QStringLiteral("09:05 - SMS taak: controleer lengte van bericht of SMS nummer")));
        // The checks happen before any connection, so the server receives nothing.
        QVERIFY(server.requests().isEmpty());
    }

    // Failures reach the log through the error handler, without the password, also where a server or a
    // proxy echoes the request.
    void failuresAndThePassword_data() {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<QString>("logged");
        // An empty argument list means no server is started and the gateway points at unusedPort,
        // so the connection is refused.
        QTest::newRow("connection refused") << QStringList() << " - resultaat: Connection refused";
        // The password appears in the server's reason text and must come out as *****.
        QTest::newRow("status 500") << QStringList{"--status", "500", "--reason", "Geen toegang voor ge+heim"}
                                    << " - resultaat: 500 Geen toegang voor *****";
        // The echoed password is in its percent-encoded form, ge%2Bheim, and is masked in that
        // form too.
        QTest::newRow("echoed request")
            << QStringList{"--reply", "ERR userid=zelvan&passw=ge%2Bheim"}
            << " - SMS taak: SMS- onbekend antwoord van de gateway, niet als verzonden geteld: ERR "
               "userid=zelvan&passw=*****";
        // The redirect points at port 9 with a "0" reply; the gateway must neither follow it nor
        // count the reply as success.
        QTest::newRow("redirect") << QStringList{"--status", "302",        "--reason",
                                                 "Found",    "--location", "http://127.0.0.1:9/elders",
                                                 "--reply",  "0"}
                                  << " - resultaat: 302 doorverwezen naar http://127.0.0.1:9/elders; niet "
                                     "gevolgd, het verzoek telt als mislukt";
    }
    void failuresAndThePassword() {
        QFETCH(QStringList, serverArguments);
        QFETCH(QString, logged);
        std::unique_ptr<WebPostServer> server;
        if (!serverArguments.isEmpty())
            server = std::make_unique<WebPostServer>(serverArguments);
        settings(0, gatewayAt(server ? server->port() : unusedPort()));
        m_gateway->VerzendenSMSViaGateway(QStringLiteral("Hallo"), QStringLiteral("+316"));
        // The expected text starts with " - ", so it is appended straight after the time.
        QCOMPARE(m_log->lines(), QStringList{QStringLiteral("09:05") + logged});
        // One request only: a redirect is not followed.
        if (server)
            QCOMPARE(server->requests().count("HTTP/1.1\r\n"), 1);
    }

    // Characters Windows-1252 lacks go as their closest Latin letter or not at all, and the log says which.
    void charactersOutsideWindows1252() {
        WebPostServer server({"--reply", "0"});
        settings(0, gatewayAt(server.port()));
        // Trace: Ł becomes L, ó stays as %F3, ź becomes z, Ș becomes S and ı becomes i; the Greek
        // and Japanese words are dropped but the spaces around them stay, hence three %20 between
        // "dz" and "S".
        m_gateway->VerzendenSMSViaGateway(QStringLiteral("Łódź Ελλάδα 日本 Ș ı"), QStringLiteral("+316"));
        QVERIFY2(server.requestLine().contains("&text=L%F3dz%20%20%20S%20i&gsm="), server.requestLine());
        // The dropped characters are listed once each, so "λλ" appears as a single λ in the
        // report.
        QCOMPARE(m_log->lines(),
                 (QStringList{QStringLiteral("09:05 - SMS taak: SMS- bericht met succes verzonden"),
                              QStringLiteral("09:05 - SMS taak: tekens die de gateway niet kent: vervangen "
                                             "Ł→L, ź→z, Ș→S, ı→i; weggelaten Ελάδα日本")}));
    }

    // A bare host name takes the poster's own port, also after a message to a gateway that named its port.
    void portOfTheServerSetting() {
        WebPostServer server({"--reply", "0"});
        // The poster's own port is a port where nothing listens, so any send that falls back to it
        // is refused.
        m_post->Port = unusedPort();
        // A separate gateway on the same poster and log; it is built after the poster's port
        // changes.
        SmsGateway gateway([this] { return m_settings; }, *m_post, *m_log);
        settings(0, gatewayAt(server.port()));
        gateway.VerzendenSMSViaGateway(QStringLiteral("Hallo"), QStringLiteral("+316"));
        // From here the server setting has no port, so the second send uses m_post->Port; one of
        // the two sends succeeds and one is refused.
        m_settings.server = QStringLiteral("127.0.0.1");
        gateway.VerzendenSMSViaGateway(QStringLiteral("Hallo"), QStringLiteral("+316"));
        QCOMPARE(m_log->lines(),
                 (QStringList{QStringLiteral("09:05 - resultaat: Connection refused"),
                              QStringLiteral("09:05 - SMS taak: SMS- bericht met succes verzonden")}));
    }

    // Without settings there is no server to send to; settings that cannot be read are raised to the caller.
    void missingSettings() {
        // Default settings have an empty server; the send logs it as invalid together with port 80
        // and does not throw.
        m_gateway->VerzendenSMSViaGateway(QStringLiteral("Hallo"), QStringLiteral("+316"));
        QCOMPARE(m_log->lines(),
                 QStringList{QStringLiteral("09:05 - resultaat: Ongeldige server of poort: \"\", 80")});

        // A settings provider that throws is not caught by the gateway: the AppError reaches the
        // caller unchanged.
        SmsGateway broken([]() -> SmsSettings { throw AppError(QStringLiteral("constanten ontbreekt")); },
                          *m_post, *m_log);
        QVERIFY_THROWS_EXCEPTION(
            AppError, broken.VerzendenSMSViaGateway(QStringLiteral("Hallo"), QStringLiteral("+316")));
    }

private:
    static QString gatewayAt(int port) { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // gateway as stored in the database: 0 the POST form, anything else the GET form.
    void settings(int gateway, const QString& server, int cut = 0) {
        m_settings.form = gateway == 0 ? SmsForm::Post : SmsForm::Get;
        m_settings.server = server;
        m_settings.action = QStringLiteral("/sms/send.php?");
        m_settings.userName = QStringLiteral("zelvan");
        m_settings.password = kPassword;
        m_settings.cutTo160 = cut != 0;
        m_settings.sender = QStringLiteral("Zelvan BV");
    }

    // Declared before m_log, which is built on it, so the log is destroyed before the clock.
    FakeClock m_clock;
    // Declared before m_post, which is built on it, for the same destruction order.
    RecordingDialogs m_dialogs;
    SmsSettings m_settings;
    std::unique_ptr<ActivityLog> m_log;
    std::unique_ptr<TWebPost> m_post;
    std::unique_ptr<SmsGateway> m_gateway;
};

QTEST_MAIN(SmsGatewayTest)
#include "SmsGatewayTest.moc"
