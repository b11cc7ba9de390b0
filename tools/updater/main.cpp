#include "ReleaseInstaller.h"
#include "UpdaterLog.h"

#include <QCoreApplication>

// ZelvanUpdater '<release file>': the one argument is the downloaded release, in single quotes.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const UpdaterLog log(folder + QStringLiteral("ZelvanUpdater.log"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        log.add(QStringLiteral("Geweigerd: verwacht precies één argument, het releasebestand"));
        return 2;
    }
    ReleaseInstaller installer(folder, log);
    return installer.run(ReleaseInstaller::unquoted(arguments.at(1))) ? 0 : 1;
}
