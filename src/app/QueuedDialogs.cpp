/*
 * Forwards each box request to another Dialogs object by queuing it on home's thread. The caller
 * returns at once and never gets an answer.
 */
#include "app/QueuedDialogs.h"

#include <QObject>

namespace zelvan::app {

QueuedDialogs::QueuedDialogs(core::Dialogs& target, QObject& home) : m_target(target), m_home(&home) {}

void QueuedDialogs::post(std::function<void(core::Dialogs&)> show) {
    // Once home is destroyed the QPointer reads null and the box is dropped.
    if (!m_home)
        return;
    // The lambda carries this pointer rather than this object, so target must outlive every queued
    // box.
    core::Dialogs* target = &m_target;
    QMetaObject::invokeMethod(
        m_home, [target, show = std::move(show)] { show(*target); }, Qt::QueuedConnection);
}

void QueuedDialogs::information(const QString& title, const QString& text) {
    post([title, text](core::Dialogs& target) { target.information(title, text); });
}

void QueuedDialogs::warning(const QString& title, const QString& text) {
    post([title, text](core::Dialogs& target) { target.warning(title, text); });
}

void QueuedDialogs::showInformation(const QString& text) {
    post([text](core::Dialogs& target) { target.showInformationWithoutWaiting(text); });
}

void QueuedDialogs::showWarning(const QString& text) {
    post([text](core::Dialogs& target) { target.showWarning(text); });
}

void QueuedDialogs::showError(const QString& text) {
    post([text](core::Dialogs& target) { target.showError(text); });
}

bool QueuedDialogs::confirm(const QString&) {
    return false;
}

} // namespace zelvan::app
