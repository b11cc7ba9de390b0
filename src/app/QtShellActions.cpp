/*
 * Carries out shell actions through Qt: it opens a URL with the desktop's handler, starts a
 * detached process and quits the event loop.
 */
#include "app/QtShellActions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace zelvan::app {

void QtShellActions::openUrl(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

bool QtShellActions::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

void QtShellActions::requestQuit() {
    QCoreApplication::quit();
}

} // namespace zelvan::app
