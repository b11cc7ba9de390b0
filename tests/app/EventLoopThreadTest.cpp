#include "app/EventLoopThread.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace zelvan::app;

namespace {

// Set by the thread's very last code: a thread-local value's destructor, which runs after the event loop and
// the object are gone.
std::atomic<bool> threadEnded{false};

struct SlowThreadEnd {
    ~SlowThreadEnd() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        threadEnded = true;
    }
};

class Worker : public QObject {
public:
    explicit Worker(std::thread::id* deletedOn) : m_deletedOn(deletedOn) {}
    ~Worker() override { *m_deletedOn = std::this_thread::get_id(); }

    std::thread::id work() {
        thread_local SlowThreadEnd end;
        (void)end;
        return std::this_thread::get_id();
    }

private:
    std::thread::id* m_deletedOn;
};

} // namespace

class EventLoopThreadTest : public QObject {
    Q_OBJECT

private slots:
    // Work handed to the object runs on the thread, the object is deleted there, and stop returns only when
    // the thread's own exit code has run; a stop asked at once, or twice, is harmless.
    void stopReturnsWhenTheThreadHasWhollyEnded() {
        std::thread::id workedOn;
        std::thread::id deletedOn;
        EventLoopThread thread(QStringLiteral("test"));
        auto* worker = new Worker(&deletedOn);
        thread.start(worker);
        QVERIFY(worker->thread() != QThread::currentThread());
        QMetaObject::invokeMethod(
            worker, [&] { workedOn = worker->work(); }, Qt::BlockingQueuedConnection);
        QVERIFY(workedOn != std::this_thread::get_id());
        thread.stop();
        QVERIFY(threadEnded);
        QCOMPARE(deletedOn, workedOn);
        thread.stop();

        EventLoopThread stoppedAtOnce(QStringLiteral("at once"));
        std::thread::id unused;
        stoppedAtOnce.start(new Worker(&unused));
        stoppedAtOnce.stop();
        QVERIFY(unused != std::thread::id());
    }
};

QTEST_GUILESS_MAIN(EventLoopThreadTest)
#include "EventLoopThreadTest.moc"
