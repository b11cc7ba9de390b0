#pragma once

#include <QApplication>

namespace zelvan::core {
class ActivityLog;
}

namespace zelvan::app {

// The last net under every handler: an exception that reaches the event dispatch becomes a log line
// instead of unwinding through Qt.
class ZelvanApplication : public QApplication {
public:
    ZelvanApplication(int& argc, char** argv);
    void setActivityLog(core::ActivityLog* log) { m_log = log; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    core::ActivityLog* m_log = nullptr;
};

} // namespace zelvan::app
