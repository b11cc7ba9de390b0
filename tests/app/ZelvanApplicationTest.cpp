// The program's application objects: connections other than the SMS form poster's stay direct whatever
// proxy the environment names, and a failure that reaches the event dispatch becomes a log line.
#include "app/ZelvanApplication.h"
#include "FakeClock.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"

#include <QNetworkProxyFactory>
#include <QtTest>

using namespace zelvan::app;
using namespace zelvan::core;

namespace {
class Failing : public QObject {
public:
    bool event(QEvent*) override { throw AppError(QStringLiteral("kapot")); }
};

char programName[] = "ZelvanVODO";

// Builds the application of the given kind and reports what it did with a failing handler and a proxy.
template <typename Application> void expectGuardAndDirectSockets() {
    int argc = 1;
    char* argv[] = {programName, nullptr};
    Application app(argc, argv);
    FakeClock clock;
    ActivityLog log(clock);
    app.setActivityLog(&log);
    Failing receiver;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &event);
    app.setActivityLog(nullptr);
    QCOMPARE(log.lines(), QStringList{QStringLiteral("09:05 - kapot")});

    // The proxy a socket would take for an SMTP server is asked of the application's proxy settings;
    // nothing is looked up or connected, so the test stays off the network.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(
        QNetworkProxyQuery(QStringLiteral("smtp.zelvan.test"), 25, QString(), QNetworkProxyQuery::TcpSocket));
    QCOMPARE(proxies.value(0).type(), QNetworkProxy::NoProxy);
}
} // namespace

class ZelvanApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            qputenv(name, "http://127.0.0.1:3128");
    }

    void withWindows() { expectGuardAndDirectSockets<ZelvanApplication>(); }
    void withoutWindows() { expectGuardAndDirectSockets<ZelvanCoreApplication>(); }
};

QTEST_APPLESS_MAIN(ZelvanApplicationTest)
#include "ZelvanApplicationTest.moc"
