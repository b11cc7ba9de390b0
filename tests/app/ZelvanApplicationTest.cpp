// The program's application object: connections other than the SMS form poster's stay direct whatever
// proxy the environment names.
#include "app/ZelvanApplication.h"

#include <QNetworkProxyFactory>
#include <QtTest>

using namespace zelvan::app;

class ZelvanApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // The proxy a socket would take for an SMTP server is asked of the application's proxy settings;
    // nothing is looked up or connected, so the test stays off the network.
    void socketsIgnoreTheSystemProxy() {
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            qputenv(name, "http://127.0.0.1:3128");
        int argc = 1;
        char name[] = "ZelvanVODO";
        char* argv[] = {name, nullptr};
        ZelvanApplication app(argc, argv);

        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(
            QStringLiteral("smtp.zelvan.test"), 25, QString(), QNetworkProxyQuery::TcpSocket));
        QCOMPARE(proxies.value(0).type(), QNetworkProxy::NoProxy);
    }
};

QTEST_APPLESS_MAIN(ZelvanApplicationTest)
#include "ZelvanApplicationTest.moc"
