#pragma once

#include <QString>
#include <thread>

class QEventLoop;
class QObject;

namespace zelvan::app {

// A thread with an event loop for one object, whose stop returns only when the thread has wholly ended.
// QThread::wait returns while the thread still runs its exit code (thread-local destructors, the C
// library's own clean-up); a program that then leaves main runs its exit handlers beside that code, and the
// two corrupt the heap now and then.
class EventLoopThread {
public:
    explicit EventLoopThread(QString name);
    ~EventLoopThread();
    EventLoopThread(const EventLoopThread&) = delete;
    EventLoopThread& operator=(const EventLoopThread&) = delete;

    // Starts the thread and moves object, which has no parent, onto it; the thread deletes it as it ends.
    void start(QObject* object);
    // Ends the event loop after the event it handles now, deletes the object there and waits until the
    // thread is gone. Does nothing before start or after an earlier stop.
    void stop();

private:
    QString m_name;
    std::thread m_thread;
    QEventLoop* m_loop = nullptr; // lives on the thread, set before start returns
};

} // namespace zelvan::app
