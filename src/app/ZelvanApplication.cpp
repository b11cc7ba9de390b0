#include "app/ZelvanApplication.h"

#include "core/ActivityLog.h"

#include <QNetworkProxyFactory>

namespace zelvan::app {

ZelvanApplication::ZelvanApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt would otherwise send every socket through the system's proxy, the SMTP connection included (as a
    // tunnel the proxy usually refuses). Only the SMS form poster asks for the system's proxy, itself.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

bool ZelvanApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    if (m_log)
        m_log->guard([&] { handled = QApplication::notify(receiver, event); });
    else
        handled = QApplication::notify(receiver, event);
    return handled;
}

} // namespace zelvan::app
