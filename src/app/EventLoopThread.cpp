#include "app/EventLoopThread.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <future>
#include <pthread.h>

namespace zelvan::app {

EventLoopThread::EventLoopThread(QString name) : m_name(std::move(name)) {}

EventLoopThread::~EventLoopThread() {
    stop();
}

void EventLoopThread::start(QObject* object) {
    std::promise<QThread*> started;
    m_thread = std::thread([this, object, &started] {
        // The loop exists before the object arrives: its event dispatcher takes the object's timers.
        QEventLoop loop;
        m_loop = &loop;
        QThread::currentThread()->setObjectName(m_name);
        started.set_value(QThread::currentThread());
        loop.exec();
        delete object;
    });
    // The system's name shows in a debugger and in ps; it is cut to 15 bytes.
    pthread_setname_np(m_thread.native_handle(), m_name.left(15).toUtf8().constData());
    object->moveToThread(started.get_future().get());
}

void EventLoopThread::stop() {
    if (!m_thread.joinable())
        return;
    // Queued, so a quit asked before the loop runs still ends it.
    QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_thread.join();
    m_loop = nullptr;
}

} // namespace zelvan::app
