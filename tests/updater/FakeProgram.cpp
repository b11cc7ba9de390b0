// A stand-in for ZelvanVODO in the updater's tests. Its version and behaviour are a trailer line appended to
// the executable, "FAKE <version> <mode>", so that an old and a new release are different files of one
// build. Like the program it hands an unfinished update to the updater first. Modes:
//   run      takes the program lock, notes "<version> <pid>" in running.txt and stays up for a minute;
//            with a file handover.txt it starts the updater on the release named there instead and ends
//   slow     as run, but takes two seconds to reach its main, as a loaded machine (or a sanitizer) may
//   crash    passes its self-check but dies at every start
//   broken   fails its self-check
#include "core/ShellActions.h"
#include "update/UnfinishedUpdate.h"
#include "update/UpdaterLaunch.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace zelvan::core;
using namespace zelvan::update;

namespace {
class ProcessShell : public ShellActions {
public:
    void openUrl(const QString&) override {}
    bool startDetached(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    void requestQuit() override {}
};

QStringList trailer(const QString& executable) {
    QFile file(executable);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 64))
        return {};
    const QByteArray tail = file.readAll();
    return QString::fromLatin1(tail.mid(tail.lastIndexOf("\nFAKE ") + 1)).trimmed().split(QLatin1Char(' '));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}
} // namespace

int main(int argc, char* argv[]) {
    if (trailer(QStringLiteral("/proc/self/exe")).value(2) == QLatin1String("slow"))
        ::sleep(2);
    UnfinishedUpdate::handOver(argc, argv);
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QStringList fake = trailer(QCoreApplication::applicationFilePath());
    if (fake.size() != 3)
        return 9;
    const QString version = fake.at(1);
    const QString mode = fake.at(2);
    if (argc > 1 && qstrcmp(argv[1], "--self-check") == 0) {
        if (mode == QLatin1String("broken"))
            return 1;
        std::printf("ZelvanVODO %s\n", qPrintable(version));
        return 0;
    }
    if (mode == QLatin1String("crash"))
        std::abort();
    QLockFile lock(folder + QStringLiteral("ZelvanVODO.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 3;
    const QString handover = folder + QStringLiteral("handover.txt");
    if (QFile::exists(handover)) {
        const QString release = QString::fromUtf8(readFile(handover));
        QFile::remove(handover);
        ProcessShell shell;
        UpdaterLaunch::start(shell, folder, release);
        return 0;
    }
    QSaveFile running(folder + QStringLiteral("running.txt"));
    if (!running.open(QIODevice::WriteOnly))
        return 8;
    running.write(QStringLiteral("%1 %2\n").arg(version).arg(QCoreApplication::applicationPid()).toUtf8());
    running.commit();
    ::sleep(60);
    return 0;
}
