#pragma once

#include "core/Dialogs.h"

#include <QPointer>
#include <functional>

class QObject;

namespace zelvan::app {

// The boxes of work on another thread: each is handed to the thread of home and shown there by target, and
// the work goes on without waiting for it.
class QueuedDialogs : public core::Dialogs {
public:
    QueuedDialogs(core::Dialogs& target, QObject& home);

    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void showInformation(const QString& text) override;
    void showWarning(const QString& text) override;
    void showError(const QString& text) override;
    // Nobody could answer while the work waits without holding up the end of the program: the answer is
    // "Nee", as for a run that nobody watches.
    bool confirm(const QString& text) override;

private:
    void post(std::function<void(core::Dialogs&)> show);

    core::Dialogs& m_target;
    QPointer<QObject> m_home;
};

} // namespace zelvan::app
