#include "ProgramLauncher.h"
#include "ReleaseInstaller.h"
#include "UpdaterLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kUpdaterWaitMs = 120000;
constexpr int kResumeWaitMs = 2000;

// Becomes the program (same process, so a service manager keeps seeing its own main process).
int execProgram(const QString& folder, const QStringList& arguments, const UpdaterLog& log) {
    qputenv("ZELVAN_UPDATE_RESUMED", "1");
    const QByteArray program = QFile::encodeName(folder + QStringLiteral("ZelvanVODO"));
    QList<QByteArray> encoded{program};
    for (const QString& argument : arguments)
        encoded.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.constData(), argv.data());
    log.add(QStringLiteral("ZelvanVODO kon niet worden gestart"));
    return 1;
}
} // namespace

// ZelvanUpdater '<release file>': installs the downloaded release (the one argument, in single quotes).
// ZelvanUpdater --resume -- <program arguments>: what the program runs at its start while an update is
// unfinished; finishes or undoes it, then becomes the program with its arguments.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const UpdaterLog log(folder + QStringLiteral("ZelvanUpdater.log"));
    const QStringList arguments = QCoreApplication::arguments();
    const bool resume = arguments.size() >= 2 && arguments.at(1) == QLatin1String("--resume");
    if (!resume && arguments.size() != 2) {
        log.add(QStringLiteral("Geweigerd: verwacht precies één argument, het releasebestand"));
        return 2;
    }
    // One updater at a time; the kernel frees the lock of one that was killed.
    QLockFile updaterLock(folder + QStringLiteral(".ZelvanUpdater.lock"));
    updaterLock.setStaleLockTime(0);
    ProgramLauncher launcher(folder, qEnvironmentVariable("ZELVAN_PROGRAM_UNIT"));
    ReleaseInstaller installer(folder, log, launcher);
    // How long a new release must stay up before it is kept; 15 seconds unless the environment says.
    bool watchSet = false;
    const int watchSeconds = qEnvironmentVariableIntValue("ZELVAN_UPDATER_WATCH_SECONDS", &watchSet);
    if (watchSet && watchSeconds >= 0)
        installer.setWatchTime(watchSeconds * 1000);
    if (resume) {
        if (updaterLock.tryLock(kResumeWaitMs)) {
            installer.recover();
            updaterLock.unlock();
        }
        QStringList programArguments = arguments.mid(2);
        if (!programArguments.isEmpty() && programArguments.front() == QLatin1String("--"))
            programArguments.removeFirst();
        return execProgram(folder, programArguments, log);
    }
    if (!updaterLock.tryLock(kUpdaterWaitMs)) {
        log.add(QStringLiteral("Een andere ZelvanUpdater is nog bezig; niets gedaan"));
        return 1;
    }
    const QString release = ReleaseInstaller::unquoted(arguments.at(1));
    // Started again after it was killed (as its own service unit is): what the journal held is this release.
    if (installer.recover() && installer.resumedRelease() == release) {
        installer.startProgramIfStopped();
        return 0;
    }
    return installer.run(release) ? 0 : 1;
}
