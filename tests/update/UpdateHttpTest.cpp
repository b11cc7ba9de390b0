// The update's HTTP client against real servers on loopback: sizes, time-outs, broken transfers,
// redirects, the proxy.
#include "TinyProxy.h"
#include "UpdateServer.h"
#include "core/AppError.h"
#include "update/FileSizeText.h"
#include "update/UpdateDownload.h"
#include "update/UpdateHttpClient.h"

#include <QBuffer>
#include <QJsonArray>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::update;

namespace {
// Response and body of one GET; the body is collected in a QByteArray through a QBuffer.
struct Fetched {
    HttpResponse response;
    QByteArray body;
};

// The default limit is 1 << 20 = 1048576 bytes; bodyOverTheLimitIsCutOff passes 99.
Fetched fetch(UpdateHttpClient& client, const QString& url, qint64 limit = 1 << 20) {
    Fetched result;
    QBuffer buffer(&result.body);
    buffer.open(QIODevice::WriteOnly);
    result.response = client.get(url, buffer, limit);
    return result;
}
} // namespace

class UpdateHttpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands)); }

    void formatFileSize_data() {
        QTest::addColumn<TQdrAppUpdateFileSizeUnit>("unit");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        using U = TQdrAppUpdateFileSizeUnit;
        // Auto moves to the next unit only above 1024 of the current one, so 1024 shows as "1.024
        // B" and 1025 as "1 KB"; 5000000000 bytes is about 4.66 GB and is shown as "4 GB".
        const QList<QPair<qint64, QString>> automatic{{0, "0 B"},
                                                      {1, "1 B"},
                                                      {1024, "1.024 B"},
                                                      {1025, "1 KB"},
                                                      {1048576, "1.024 KB"},
                                                      {1048577, "1 MB"},
                                                      {5000000000, "4 GB"},
                                                      {10485760, "10 MB"}};
        for (const auto& [size, text] : automatic)
            QTest::addRow("Auto %lld", size) << U::Auto << size << text;
        // A fixed KiloBytes unit shows 1 KB for any size from 1 to 1024 bytes and 0 KB only for
        // zero.
        const QList<QPair<qint64, QString>> kilo{
            {0, "0 KB"}, {1, "1 KB"}, {1023, "1 KB"}, {1024, "1 KB"}, {1048576, "1.024 KB"}};
        for (const auto& [size, text] : kilo)
            QTest::addRow("KiloBytes %lld", size) << U::KiloBytes << size << text;
        QTest::newRow("Bytes 1234567") << U::Bytes << qint64(1234567) << "1.234.567 B";
        QTest::newRow("Bytes 0") << U::Bytes << qint64(0) << "0 B";
        QTest::newRow("MegaBytes below one") << U::MegaBytes << qint64(1) << "1 MB";
        QTest::newRow("GigaBytes exactly one") << U::GigaBytes << qint64(1073741824) << "1 GB";
    }

    void formatFileSize() {
        QFETCH(TQdrAppUpdateFileSizeUnit, unit);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(FileSizeText::format(size, unit), text);
    }

    void fileNameFromUrl() {
        // The name is the part after the last slash; with no slash it is the whole string, and
        // with a trailing slash it is empty.
        QCOMPARE(UpdateDownload::FileNameFromURL("http://h/a/ZelvanVODO.tar.gz"), "ZelvanVODO.tar.gz");
        QCOMPARE(UpdateDownload::FileNameFromURL("setup.exe"), "setup.exe");
        QCOMPARE(UpdateDownload::FileNameFromURL("http://h/dir/"), "");
    }

    void remoteFileSize_data() {
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<qint64>("size");
        auto announced = [](const char* line) {
            return QJsonObject{{"length", "none"}, {"raw_headers", QJsonArray{line}}};
        };
        QTest::newRow("length of the body") << QJsonObject{{"body", "12345"}} << qint64(5);
        // The header name is matched without regard to case, and the blank after the colon is
        // optional.
        QTest::newRow("length line in lower case")
            << announced("content-length: 52428800") << qint64(52428800);
        QTest::newRow("length without blank") << announced("Content-Length:52428800") << qint64(52428800);
        QTest::newRow("no length") << QJsonObject{{"length", "none"}, {"body", "12345"}} << qint64(0);
        // 3000000000 is above 2147483647, the largest signed 32-bit value, and the test expects 0,
        // the same result as for no length.
        QTest::newRow("length beyond 32 bits") << announced("Content-Length: 3000000000") << qint64(0);
        QTest::newRow("not found") << QJsonObject{{"status", 404}, {"body", "12345"}} << qint64(0);
    }

    void remoteFileSize() {
        QFETCH(QJsonObject, route);
        QFETCH(qint64, size);
        UpdateServer server;
        server.setRoutes({{"/file", route}});
        UpdateHttpClient client;
        QCOMPARE(UpdateDownload::GetRemoteFileSize(client, server.url("/file")), size);
        // The size must come from a HEAD request, not from fetching the body.
        QVERIFY(server.requests().startsWith("HEAD /file HTTP/1.1"));
    }

    void requestHeaders() {
        UpdateServer server;
        server.setRoutes({{"/a", textRoute("x")}});
        UpdateHttpClient client;
        QVERIFY(!fetch(client, server.url("/a")).response.failed);
        const QByteArray request = server.requests();
        QVERIFY(request.startsWith("GET /a HTTP/1.1"));
        QVERIFY(request.contains("User-Agent: Mozilla/4.0 (compatible; ICS)"));
        // Asks the server not to compress the body.
        QVERIFY(request.contains("Accept-Encoding: identity"));
        // Checks that the client offers no HTTP/2 upgrade.
        QVERIFY2(!request.contains("h2c"), request.constData());
    }

    void outcomes_data() {
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray body(5000, 'z');
        const QString text = QString::fromLatin1(body);
        QTest::newRow("complete") << QJsonObject{{"body", text}, {"chunk", 1000}, {"delay", 0.01}} << false
                                  << 200 << body;
        QTest::newRow("no length, ends at close")
            << QJsonObject{{"body", text}, {"length", "none"}} << false << 200 << body;
        QTest::newRow("not found") << QJsonObject{{"status", 404}, {"reason", "Not Found"}} << true << 404
                                   << QByteArray();
        // A 401 is expected as a normal answer: not failed, and its body is kept.
        QTest::newRow("401 keeps its body")
            << QJsonObject{{"status", 401}, {"body", "geheim"}} << false << 401 << QByteArray("geheim");
        // A broken transfer is reported as failed with status 404, the same code the download log
        // line uses.
        QTest::newRow("closed mid-body")
            << QJsonObject{{"body", text}, {"close_after", 1000}} << true << 404 << QByteArray();
        QTest::newRow("stalled mid-body")
            << QJsonObject{{"body", text}, {"stall_after", 1000}} << true << 404 << QByteArray();
    }

    void outcomes() {
        QFETCH(QJsonObject, route);
        QFETCH(bool, failed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        UpdateServer server;
        server.setRoutes({{"/f", route}});
        UpdateHttpClient client;
        // A one-second idle time-out lets the stalled row fail quickly.
        client.setIdleTimeout(1000);
        const Fetched fetched = fetch(client, server.url("/f"));
        QCOMPARE(fetched.response.failed, failed);
        QCOMPARE(fetched.response.status, status);
        QVERIFY(!fetched.response.cancelled);
        if (!failed)
            QCOMPARE(fetched.body, body);
    }

    void stalledAnswerEndsWithTimeoutReason() {
        UpdateServer server;
        server.setRoutes({{"/f", QJsonObject{{"body", "abc"}, {"stall_after", 0}}}});
        UpdateHttpClient client;
        client.setIdleTimeout(300);
        const HttpResponse response = fetch(client, server.url("/f")).response;
        QVERIFY(response.failed);
        // The time-out of 300 ms is shown as 0.3 seconds in the status line.
        QCOMPARE(response.statusLine(), QStringLiteral("404 Geen gegevens ontvangen binnen 0.3 seconden"));
    }

    void bodyOverTheLimitIsCutOff() {
        UpdateServer server;
        server.setRoutes({{"/f", textRoute(QString(100, 'x'))}});
        UpdateHttpClient client;
        // With 100 bytes on offer and a limit of 99, the request fails, tooLarge is set, and no
        // more than 99 bytes are kept.
        const Fetched fetched = fetch(client, server.url("/f"), 99);
        QVERIFY(fetched.response.failed);
        QVERIFY(client.tooLarge());
        QVERIFY(fetched.body.size() <= 99);
    }

    void redirects_data() {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("failed");
        QTest::newRow("five") << 5 << false;
        QTest::newRow("six") << 6 << true;
    }

    void redirects() {
        QFETCH(int, hops);
        QFETCH(bool, failed);
        UpdateServer server;
        QJsonObject routes{{"/r0", textRoute("aangekomen")}};
        // Each route /ri redirects to /r(i-1) and /r0 answers; the fetch starts at /r{hops}. Five
        // redirects are followed, and a sixth makes the request fail.
        for (int i = 1; i <= hops; ++i)
            routes.insert(
                QStringLiteral("/r%1").arg(i),
                QJsonObject{{"status", 302}, {"location", server.url(QStringLiteral("/r%1").arg(i - 1))}});
        server.setRoutes(routes);
        UpdateHttpClient client;
        const Fetched fetched = fetch(client, server.url(QStringLiteral("/r%1").arg(hops)));
        QCOMPARE(fetched.response.failed, failed);
        if (!failed)
            QCOMPARE(fetched.body, QByteArray("aangekomen"));
    }

    void throughTheProxy() {
        UpdateServer server;
        server.setRoutes({{"/via", textRoute("door de proxy")}});
        TinyProxy proxy;
        QVERIFY(proxy.ready());
        UpdateHttpClient client;
        client.setProxy("127.0.0.1", QString::number(proxy.port()));
        const Fetched fetched = fetch(client, server.url("/via"));
        QVERIFY(!fetched.response.failed);
        QCOMPARE(fetched.body, QByteArray("door de proxy"));
        // The proxy's name must show up in what the server received, which proves the request went
        // through the proxy.
        QVERIFY2(server.requests().contains("tinyproxy"), server.requests().constData());
        // A port that is not a number is rejected with an AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, client.setProxy("127.0.0.1", "tachtig"));
    }
};

QTEST_MAIN(UpdateHttpTest)
#include "UpdateHttpTest.moc"
