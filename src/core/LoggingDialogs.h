#pragma once

#include "core/Dialogs.h"

namespace zelvan::core {

class ActivityLog;

// The boxes of a run that nobody watches: each one becomes a log line with the answer it took, so nothing
// waits for a click. A question is answered "Nee": unattended, the program does nothing it was not told to.
class LoggingDialogs : public Dialogs {
public:
    explicit LoggingDialogs(ActivityLog* log = nullptr) : m_log(log) {}
    // The log belongs to the main window, which needs these dialogs before it exists; until a log is set,
    // boxes are answered without a line.
    void setActivityLog(ActivityLog* log) { m_log = log; }

    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void showInformation(const QString& text) override;
    void showWarning(const QString& text) override;
    void showError(const QString& text) override;
    bool confirm(const QString& text) override;

private:
    void log(const QString& title, const QString& text, const QString& answer);

    ActivityLog* m_log;
};

} // namespace zelvan::core
