#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <functional>

namespace zelvan::core {
class ActivityLog;
}

namespace zelvan::app {

// The last net under every handler: an exception that reaches the event dispatch becomes a log line
// instead of unwinding through Qt. Shared by the application with windows and the one without.
class EventGuard {
public:
    void setActivityLog(core::ActivityLog* log) { m_log = log; }

protected:
    // Qt would otherwise send every socket through the system's proxy, the SMTP connection included (as a
    // tunnel the proxy usually refuses). Only the SMS form poster asks for the system's proxy, itself.
    EventGuard();
    bool dispatch(const std::function<bool()>& notify) const;

private:
    core::ActivityLog* m_log = nullptr;
};

// Application is QApplication for the desktop, QCoreApplication for a run that shows nothing.
template <typename Application> class GuardedApplication : public Application, public EventGuard {
public:
    GuardedApplication(int& argc, char** argv) : Application(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override {
        return dispatch([&] { return Application::notify(receiver, event); });
    }
};

using ZelvanApplication = GuardedApplication<QApplication>;
using ZelvanCoreApplication = GuardedApplication<QCoreApplication>;

} // namespace zelvan::app
