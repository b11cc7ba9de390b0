// The form poster on the wire against real servers on loopback: the request bytes, replies in pieces,
// failures, the system proxy, TLS on port 443.
#include "sms/TWebPost.h"
#include "RecordingDialogs.h"
#include "TinyProxy.h"
#include "WebPostServer.h"

#include <QSslConfiguration>
#include <QtTest>

using namespace zelvan::sms;

namespace {
// Tests the form poster over real loopback connections: the request line, headers and form-encoded
// body it writes, a long reply assembled from many reads, failures passed to OnError or shown as a
// dialog, an exit request ending a wait, the proxy taken from the environment, and TLS on port
// 443. Errors collects the texts OnError receives, and EnvironmentVariable sets a proxy variable
// for one scope; initTestCase first clears every proxy variable and saves the default TLS
// configuration, so each test starts without a proxy and with the saved trust store. Each test
// builds its own poster and server.
struct Errors {
    QStringList texts;
    // The handler also checks that each error is reported with the poster itself as sender; the
    // numeric code is ignored and only the text is kept.
    void attach(TWebPost& post) {
        post.OnError = [this, &post](QObject* sender, const QString& text, int) {
            QCOMPARE(sender, &post);
            texts.append(text);
        };
    }
};

// Sets an environment variable for one scope.
class EnvironmentVariable {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // string literals.
    EnvironmentVariable(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    // The variable is removed rather than restored, which works because initTestCase leaves none
    // of these variables set.
    ~EnvironmentVariable() { qunsetenv(m_name); }

private:
    const char* m_name;
};
} // namespace

class TWebPostTest : public QObject {
    Q_OBJECT

private slots:
    // Clearing every proxy variable means only a variable a test sets itself can send requests
    // through a proxy.
    void initTestCase() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        // The saved configuration lets tlsOnPort443 start each row from the original trust store.
        m_defaultTls = QSslConfiguration::defaultConfiguration();
    }

    void startsAsConfigured() {
        RecordingDialogs dialogs;
        QObject owner;
        TWebPost post(dialogs, &owner);
        QCOMPARE(post.parent(), &owner);
        // Items are owned by the poster.
        QCOMPARE(post.Items().owner(), &post);
        QCOMPARE(post.Agent, QStringLiteral("WebPost"));
        QVERIFY(post.WaitResponse);
        // setVersion does not change Version(), which stays fixed.
        post.setVersion(QStringLiteral("2.0"));
        QCOMPARE(TWebPost::Version(), QStringLiteral("1.0.3.1"));
    }

    // Items are form-encoded in Windows-1252: a space as "+", everything else that is not a letter or digit
    // as %XX, so that no value can add or cut fields. The content type goes with every verb.
    void requestOnTheWire_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("two items") << "POST" << QStringList{"a", "x y z", "b", "1"}
                                   << QByteArray("a=x+y+z&b=1");
        // Worked encoding: "&" gives %26, "=" %3D, "+" %2B, "%" %25, and in Windows-1252 "é" is
        // %E9 and "€" %80, while the space becomes "+".
        QTest::newRow("reserved and accented") << "POST" << QStringList{"n&m", "a=b&c+d%", "t", "café €"}
                                               << QByteArray("n%26m=a%3Db%26c%2Bd%25&t=caf%E9+%80");
        QTest::newRow("no items") << "POST" << QStringList{} << QByteArray();
        // A GET with no items also sends an empty body.
        QTest::newRow("get") << "GET" << QStringList{} << QByteArray();
    }
    void requestOnTheWire() {
        QFETCH(QString, verb);
        QFETCH(QStringList, items);
        QFETCH(QByteArray, body);
        WebPostServer server({"--reply", "fine"});
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        post.Agent = QStringLiteral("Zelvan");
        post.Server = QStringLiteral("127.0.0.1");
        post.Port = server.port();
        // The action is already percent-encoded and must reach the request line unchanged, not
        // encoded a second time.
        post.Action = QStringLiteral("/sms/send.php?to=%2B316&text=a%20b");
        // Items are given as name, value pairs.
        for (qsizetype i = 0; i + 1 < items.size(); i += 2)
            post.Items().add(items[i], items[i + 1]);
        QVERIFY(post.Send(verb));
        QCOMPARE(post.Response(), QStringLiteral("fine"));
        QCOMPARE(server.requestLine(), verb.toLatin1() + " /sms/send.php?to=%2B316&text=a%20b HTTP/1.1");
        const QByteArray raw = server.requests();
        QVERIFY2(raw.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), raw.constData());
        QVERIFY2(raw.contains("\r\nUser-Agent: Zelvan\r\n"), raw.constData());
        // No protocol upgrade may be offered on the request.
        QVERIFY2(!raw.contains("Upgrade"), raw.constData());
        QCOMPARE(server.body(), body);
        // Content-Length is checked for POST only; the GET request has no body to measure.
        if (verb == QStringLiteral("POST"))
            QVERIFY2(raw.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"),
                     raw.constData());
    }

    // Every byte of a long reply, read in many pieces, one character per Windows-1252 byte.
    void replyOverSeveralReads() {
        QString reply;
        // 1200 entries of five digits plus "é" make 7200 characters.
        for (int i = 0; i < 1200; ++i)
            reply += QStringLiteral("%1é").arg(i, 5, 10, QLatin1Char('0'));
        // Sent as Windows-1252 bytes in 1000-byte pieces 10 ms apart, the reply arrives in eight
        // pieces, 7200 bytes being 7.2 pieces; each 0xE9 byte must come back as "é".
        WebPostServer server({"--reply", reply, "--reply-latin1", "--chunk", "1000", "--delay", "0.01"});
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        post.Server = QStringLiteral("127.0.0.1");
        post.Port = server.port();
        QVERIFY(post.Send(QStringLiteral("GET")));
        QCOMPARE(post.Response(), reply);
    }

    void failuresAreReported_data() {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("connection refused") << QStringList() << "Connection refused";
        // A 500 status fails the send even though the server sends a reply body.
        QTest::newRow("status 500") << QStringList{"--status", "500", "--reason", "Internal Server Error",
                                                   "--reply",  "0"}
                                    << "500 Internal Server Error";
        // A connection that is never accepted and one that is accepted but gets no answer both end
        // in the same timeout text, which names the 300 ms set below.
        QTest::newRow("never connected")
            << QStringList{"--unaccepted"} << "Er is een time-out opgetreden: 300 ms niets ontvangen";
        QTest::newRow("no answer") << QStringList{"--silent"}
                                   << "Er is een time-out opgetreden: 300 ms niets ontvangen";
    }
    void failuresAreReported() {
        QFETCH(QStringList, serverArguments);
        QFETCH(QString, error);
        std::unique_ptr<WebPostServer> server;
        if (!serverArguments.isEmpty())
            server = std::make_unique<WebPostServer>(serverArguments);
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        Errors errors;
        errors.attach(post);
        post.TimeOut = 300;
        post.Server = QStringLiteral("127.0.0.1");
        post.Port = server ? server->port() : unusedPort();
        QVERIFY(!post.Send(QStringLiteral("POST")));
        QCOMPARE(errors.texts, QStringList{error});
        // With a handler attached, no error dialog is shown.
        QVERIFY(dialogs.shown.isEmpty());
    }

    // A reply that breaks off is no reply, but what came is kept and the break is reported.
    void replyBrokenOff() {
        // The server closes after 4 of the 10 bytes.
        WebPostServer server({"--reply", "0123456789", "--close-after", "4"});
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        Errors errors;
        errors.attach(post);
        post.Server = QStringLiteral("127.0.0.1");
        post.Port = server.port();
        QVERIFY(!post.Send(QStringLiteral("GET")));
        // The bytes already read stay in Response even though Send reports failure.
        QCOMPARE(post.Response(), QStringLiteral("0123"));
        QCOMPARE(errors.texts, QStringList{QStringLiteral("Connection closed")});
    }

    // Without a handler the error is shown; with WaitResponse off the request goes out but nothing is read.
    void withoutHandlerOrWaiting() {
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        post.Server = QStringLiteral("127.0.0.1");
        post.Port = unusedPort();
        // No OnError handler is set, so the refused connection appears as a showError dialog.
        QVERIFY(!post.Send(QStringLiteral("GET")));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, QStringLiteral("showError"));
        QCOMPARE(dialogs.shown[0].text, QStringLiteral("Connection refused"));

        WebPostServer server({"--reply", "0"});
        post.Port = server.port();
        post.WaitResponse = false;
        // With WaitResponse off, Send returns false and leaves Response empty, yet the request
        // still goes out.
        QVERIFY(!post.Send(QStringLiteral("GET")));
        QCOMPARE(post.Response(), QString());
        // QTRY_VERIFY polls because the server may see the request only after Send has returned.
        QTRY_VERIFY(server.requestLine().startsWith("GET / HTTP/1.1"));
        // The second send adds no dialog.
        QCOMPARE(dialogs.shown.size(), 1);
    }

    // The program ending while a request waits (every event loop told to exit) ends the request quietly.
    void programEndingStopsTheWait() {
        // A silent server keeps the poster waiting until the exit request arrives.
        WebPostServer server({"--silent"});
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        Errors errors;
        errors.attach(post);
        post.Server = QStringLiteral("127.0.0.1");
        post.Port = server.port();
        // Event loops stay closed after an exit until the application's own loop runs again.
        const auto reopen = qScopeGuard([] {
            // The queued quit ends this exec at once; running it lets later tests use event loops
            // again.
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
            QCoreApplication::exec();
        });
        // After 100 ms the application is told to exit while Send is still waiting.
        QTimer::singleShot(100, [] { QCoreApplication::exit(); });
        QVERIFY(!post.Send(QStringLiteral("GET")));
        // Ending this way reports no error and shows no dialog.
        QCOMPARE(errors.texts, QStringList());
        QVERIFY(dialogs.shown.isEmpty());
    }

    // The system's proxy (here from the environment) carries these requests, with credentials when the
    // proxy asks for them.
    void systemProxy_data() {
        QTest::addColumn<QString>("proxyUser");
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<QString>("error");
        // With an empty user the proxy asks for no credentials.
        QTest::newRow("open proxy") << ""
                                    << ""
                                    << "";
        QTest::newRow("credentials given") << "zelvan"
                                           << "zelvan:geheim@"
                                           << "";
        // The proxy wants credentials but the URL gives none, so the 407 status comes back as the
        // error.
        QTest::newRow("credentials missing") << "zelvan"
                                             << ""
                                             << "407 Proxy Authentication Required";
    }
    void systemProxy() {
        QFETCH(QString, proxyUser);
        QFETCH(QString, credentials);
        QFETCH(QString, error);
        TinyProxy proxy(proxyUser, QStringLiteral("geheim"));
        QVERIFY(proxy.ready());
        WebPostServer server({"--reply", "via"});
        // The credentials, when given, sit before the host as user:password@, in the usual proxy
        // URL form.
        const EnvironmentVariable setting("http_proxy", "http://" + credentials.toUtf8() +
                                                            "127.0.0.1:" + QByteArray::number(proxy.port()));
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        Errors errors;
        errors.attach(post);
        post.Server = QStringLiteral("127.0.0.1");
        post.Port = server.port();
        post.Action = QStringLiteral("/p?x=1");
        const bool sent = post.Send(QStringLiteral("GET"));
        QCOMPARE(errors.texts.join(QLatin1Char('\n')), error);
        // Send succeeds exactly when no error is expected.
        QCOMPARE(sent, error.isEmpty());
        if (sent) {
            QCOMPARE(post.Response(), QStringLiteral("via"));
            // Finding "tinyproxy" in what the server received shows the request passed through the
            // proxy.
            QVERIFY2(server.requests().contains("tinyproxy"), server.requests().constData());
        }
    }

    // Port 443 is TLS, also through the proxy: a certificate for another name or out of date passes, an
    // unknown issuer does not.
    void tlsOnPort443_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("viaProxy");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("wrong host") << "wrong-host" << false << true;
        QTest::newRow("expired") << "expired" << false << true;
        QTest::newRow("untrusted issuer") << "untrusted" << false << false;
        QTest::newRow("through the proxy") << "wrong-host" << true << true;
    }
    void tlsOnPort443() {
        QFETCH(QString, certificate);
        QFETCH(bool, viaProxy);
        QFETCH(bool, accepted);
        WebPostServer server(
            {"--tls", certificate, "--host", "random", "--port", "443", "--reply", "veilig"});
        // A port of 0 means the server could not bind 443, and the test is skipped rather than
        // failed.
        if (server.port() == 0)
            QSKIP("port 443 cannot be bound on loopback here");
        std::unique_ptr<TinyProxy> proxy;
        std::unique_ptr<EnvironmentVariable> setting;
        if (viaProxy) {
            proxy = std::make_unique<TinyProxy>();
            QVERIFY(proxy->ready());
            // For TLS the proxy is taken from https_proxy, not http_proxy.
            setting = std::make_unique<EnvironmentVariable>(
                "https_proxy", "http://127.0.0.1:" + QByteArray::number(proxy->port()));
        }
        // Each server makes a new test CA under the same name: trust only this one.
        QSslConfiguration trusting = m_defaultTls;
        // Starting from m_defaultTls rather than the current default keeps an earlier row's CA out
        // of the trust store.
        trusting.addCaCertificates(server.outDir() + QStringLiteral("/ca.pem"));
        // The poster picks up the trust store through the default configuration, which this row
        // replaces.
        QSslConfiguration::setDefaultConfiguration(trusting);
        RecordingDialogs dialogs;
        TWebPost post(dialogs);
        Errors errors;
        errors.attach(post);
        // The server runs under a random host name, and the request is addressed to that name.
        post.Server = server.host();
        post.Port = 443;
        post.Action = QStringLiteral("/s?a=1");
        const bool sent = post.Send(QStringLiteral("POST"));
        if (accepted) {
            QCOMPARE(errors.texts.join(QLatin1Char('\n')), QString());
            QVERIFY(sent);
            QCOMPARE(post.Response(), QStringLiteral("veilig"));
            QCOMPARE(server.requestLine(), QByteArray("POST /s?a=1 HTTP/1.1"));
            // Through the proxy, the TLS connection is opened with a CONNECT to the host on 443.
            if (proxy)
                QVERIFY2(proxy->log().contains("CONNECT " + server.host().toLatin1() + ":443"),
                         proxy->log().constData());
        } else {
            QVERIFY(!sent);
            QCOMPARE(errors.texts.size(), 1);
            // An unknown issuer fails the handshake, reported through OnError as a single text.
            QVERIFY2(errors.texts[0].startsWith(QStringLiteral("SSL handshake failed")),
                     qPrintable(errors.texts[0]));
            // The server receives no request bytes when the handshake fails.
            QVERIFY(server.requests().isEmpty());
        }
    }

private:
    // Saved in initTestCase before any test adds a CA.
    QSslConfiguration m_defaultTls;
};

QTEST_MAIN(TWebPostTest)
#include "TWebPostTest.moc"
