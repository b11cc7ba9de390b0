/*
 * Implements EventGuard: the constructor turns off use of the system proxy, and dispatch runs a
 * notify call inside the activity log's guard when a log is set.
 */
#include "app/ZelvanApplication.h"

#include "core/ActivityLog.h"

#include <QNetworkProxyFactory>

namespace zelvan::app {

EventGuard::EventGuard() {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

bool EventGuard::dispatch(const std::function<bool()>& notify) const {
    if (!m_log)
        return notify();
    bool handled = false;
    m_log->guard([&] { handled = notify(); });
    return handled;
}

} // namespace zelvan::app
