#include "update/UnfinishedUpdate.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace zelvan::update {

namespace UnfinishedUpdate {

void handOver(int argc, char* argv[]) {
    // Set by the updater that became this program: what it could finish is finished.
    if (qEnvironmentVariableIsSet("ZELVAN_UPDATE_RESUMED")) {
        qunsetenv("ZELVAN_UPDATE_RESUMED");
        return;
    }
    const QString folder =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path() + QLatin1Char('/');
    if (!QFileInfo::exists(folder + QStringLiteral(".ZelvanUpdater.journal")))
        return;
    // An updater at work (watching this very start, for one) finishes its own update.
    QLockFile updaterLock(folder + QStringLiteral(".ZelvanUpdater.lock"));
    updaterLock.setStaleLockTime(0);
    if (!updaterLock.tryLock(0))
        return;
    updaterLock.unlock();
    QByteArray updater = QFile::encodeName(folder + QStringLiteral("ZelvanUpdater"));
    QByteArray resume("--resume");
    QByteArray separator("--");
    std::vector<char*> arguments{updater.data(), resume.data(), separator.data()};
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execv(updater.constData(), arguments.data());
    std::fprintf(stderr,
                 "ZelvanVODO: de onderbroken update kan niet worden hersteld: %s kan niet starten (%s)\n",
                 updater.constData(), std::strerror(errno));
}

} // namespace UnfinishedUpdate

} // namespace zelvan::update
