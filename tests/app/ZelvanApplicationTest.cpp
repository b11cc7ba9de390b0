// The program's application object: connections other than the SMS form poster's stay direct whatever
// proxy the environment names.
#include "app/ZelvanApplication.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class ZelvanApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // A proxy that accepts anything: a socket that went through it would reach it first.
    void socketsIgnoreTheSystemProxy() {
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            qputenv(name, "http://127.0.0.1:" + QByteArray::number(proxy.serverPort()));
        int argc = 1;
        char name[] = "ZelvanVODO";
        char* argv[] = {name, nullptr};
        ZelvanApplication app(argc, argv);

        QTcpSocket smtp;
        smtp.connectToHost(QStringLiteral("smtp.zelvan.test"), 25);
        smtp.waitForConnected(10000);
        QVERIFY(!proxy.waitForNewConnection(200));
    }
};

QTEST_APPLESS_MAIN(ZelvanApplicationTest)
#include "ZelvanApplicationTest.moc"
