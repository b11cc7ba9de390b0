#include "ReleaseInstaller.h"

#include "FileSwitch.h"
#include "KillPoint.h"
#include "ProgramCheck.h"
#include "ProgramLauncher.h"
#include "UpdaterLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {
const QString kProgram = QStringLiteral("ZelvanVODO");
const QString kStagingPrefix = QStringLiteral(".ZelvanUpdater-");
// What belongs to the installation's user, not to a release.
const QStringList kKept{QStringLiteral("ZelvanVODO.xml"), QStringLiteral("Export"),
                        QStringLiteral("VODO"),           QStringLiteral("Backups"),
                        QStringLiteral("TempDownloads"),  QStringLiteral("ZelvanUpdater.log")};
constexpr int kTarLimitMs = 120000;
constexpr int kSelfCheckLimitMs = 30000;
// How long a program that was just started may take to reach its lock: on a loaded machine, or built with
// sanitizers, it has needed several seconds.
constexpr int kStartLimitMs = 30000;

QByteArray leadingBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
}

bool isElf(const QString& path) {
    return leadingBytes(path) == QByteArray("\x7f"
                                            "ELF");
}

bool isGzip(const QString& path) {
    return leadingBytes(path).startsWith("\x1f\x8b");
}

constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther;

QString reasonOf(const std::exception& error) {
    return QString::fromStdString(error.what());
}
} // namespace

ReleaseInstaller::ReleaseInstaller(QString programFolder, const UpdaterLog& log, ProgramLauncher& launcher)
    : m_folder(std::move(programFolder)), m_log(log), m_launcher(launcher),
      m_programLock(m_folder + QStringLiteral("ZelvanVODO.lock")) {
    // As the program sets its own lock: only an owner that is gone makes it stale.
    m_programLock.setStaleLockTime(0);
}

QString ReleaseInstaller::unquoted(const QString& argument) {
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('\'')) &&
        argument.endsWith(QLatin1Char('\'')))
        return argument.mid(1, argument.size() - 2);
    return argument;
}

bool ReleaseInstaller::run(const QString& release) {
    m_log.add(QStringLiteral("Release: ") + release);
    QTemporaryDir work(m_folder + kStagingPrefix + QStringLiteral("XXXXXX"));
    work.setAutoRemove(false);
    m_journal = UpdateJournal{UpdateJournal::Phase::Staging, QFileInfo(work.path()).fileName(), release, {}};
    QStringList files;
    try {
        m_journal.save(m_folder);
        killPoint("staging");
        files = stage(release, work.path() + QStringLiteral("/new"));
        checkStagedProgram(work.path() + QStringLiteral("/new/") + kProgram);
        killPoint("checked");
    } catch (const std::exception& refusal) {
        m_log.add(QStringLiteral("Geweigerd, niets gewijzigd: ") + reasonOf(refusal));
        finish();
        // The program that handed over is started again once it has ended.
        if (takeProgramLock())
            startProgram();
        return false;
    }
    if (!takeProgramLock()) {
        m_log.add(QStringLiteral("ZelvanVODO is nog actief; niets gewijzigd"));
        finish();
        return false;
    }
    for (const QString& file : files)
        m_journal.entries.append({file, QFileInfo::exists(m_folder + file)});
    return install() && watchStart();
}

QStringList ReleaseInstaller::stage(const QString& release, const QString& staging) const {
    if (!QFileInfo(release).isFile())
        throw Failure(QStringLiteral("%1 bestaat niet").arg(release));
    if (isGzip(release))
        return stageArchive(release, staging);
    if (!isElf(release))
        throw Failure(QStringLiteral("%1 is geen programma en geen .tar.gz-archief").arg(release));
    const QString program = staging + QLatin1Char('/') + kProgram;
    if (!QDir().mkpath(staging) || !QFile::copy(release, program) ||
        !QFile::setPermissions(program, kExecutable))
        throw Failure(QStringLiteral("kan %1 niet klaarzetten").arg(release));
    return {kProgram};
}

// The archive holds the files of the program folder at its top, ZelvanVODO among them, and nothing but
// plain files and folders. The program comes first in the list: it is placed first and restored last.
QStringList ReleaseInstaller::stageArchive(const QString& release, const QString& staging) const {
    QDir().mkpath(staging);
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), release, QStringLiteral("-C"), staging,
                                      QStringLiteral("--no-same-owner")});
    if (!tar.waitForFinished(kTarLimitMs) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        throw Failure(QStringLiteral("tar kan %1 niet uitpakken: %2")
                          .arg(release, QString::fromLocal8Bit(tar.readAllStandardError()).trimmed()));
    QStringList files;
    QDirIterator entries(staging, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString name = QDir(staging).relativeFilePath(entry.filePath());
        if (entry.isSymLink() || !(entry.isFile() || entry.isDir()))
            throw Failure(QStringLiteral("%1 in het archief is geen gewoon bestand").arg(name));
        if (kKept.contains(name.section(QLatin1Char('/'), 0, 0)) || name.startsWith(QLatin1Char('.')))
            throw Failure(QStringLiteral("het archief bevat %1, dat niet bij een release hoort").arg(name));
        if (entry.isFile())
            files.append(name);
    }
    if (!files.contains(kProgram) || !isElf(staging + QLatin1Char('/') + kProgram))
        throw Failure(QStringLiteral("het archief heeft geen programma ZelvanVODO bovenaan"));
    files.removeOne(kProgram);
    files.sort();
    files.prepend(kProgram);
    QFile::setPermissions(staging + QLatin1Char('/') + kProgram, kExecutable);
    return files;
}

void ReleaseInstaller::checkStagedProgram(const QString& program) const {
    const QString problem = ProgramCheck::selfCheck(program, m_folder, kSelfCheckLimitMs);
    if (!problem.isEmpty())
        throw Failure(QStringLiteral("de nieuwe versie start niet (%1)").arg(problem));
}

// The lock is only looked at, never taken: taking it, even briefly, would refuse the start of the very copy
// that is awaited.
bool ReleaseInstaller::programRunsWithin(int milliseconds) const {
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_programLock.getLockInfo(&pid, &host, &application) && pid > 0 &&
            host == QSysInfo::machineHostName() && ::kill(pid_t(pid), 0) == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

bool ReleaseInstaller::takeProgramLock() {
    if (m_programLock.isLocked() || m_programLock.tryLock(0))
        return true;
    m_log.add(QStringLiteral("Wacht tot ZelvanVODO is beëindigd"));
    return m_programLock.tryLock(m_waitLimitMs);
}

bool ReleaseInstaller::install() {
    try {
        m_journal.phase = UpdateJournal::Phase::Switching;
        m_journal.save(m_folder);
        killPoint("switching");
        FileSwitch(m_folder, m_journal).rollForward();
        killPoint("switched");
        m_journal.phase = UpdateJournal::Phase::Trial;
        m_journal.save(m_folder);
    } catch (const std::exception& failure) {
        rollBack(QStringLiteral("installatie mislukt: ") + reasonOf(failure));
        startProgram();
        return false;
    }
    return true;
}

// The new program must stay up for the watch time; one that dies in it makes way for the previous release.
bool ReleaseInstaller::watchStart() {
    m_programLock.unlock();
    QElapsedTimer running;
    running.start();
    QString death;
    if (m_launcher.start()) {
        m_log.add(QStringLiteral("ZelvanVODO gestart (%1)").arg(m_launcher.description()));
        killPoint("started");
        death = m_launcher.watch(m_watchMs);
        killPoint("watched");
    } else {
        death = QStringLiteral("kon niet starten: ") + m_launcher.failure();
    }
    if (death.isEmpty()) {
        QStringList files;
        for (const UpdateJournal::Entry& entry : m_journal.entries)
            files.append(entry.file);
        m_log.add(QStringLiteral("Geïnstalleerd: ") + files.join(QStringLiteral(", ")));
        finish();
        return true;
    }
    takeProgramLock();
    rollBack(QStringLiteral("de nieuwe versie stopte na %1 s (%2)").arg(running.elapsed() / 1000).arg(death));
    startProgram();
    return false;
}

void ReleaseInstaller::rollBack(const QString& reason) {
    try {
        m_journal.phase = UpdateJournal::Phase::RollingBack;
        m_journal.save(m_folder);
        killPoint("rolling-back");
        FileSwitch(m_folder, m_journal).rollBack();
    } catch (const std::exception& failure) {
        // The journal stays: the next start of the updater or the program tries again.
        m_log.add(QStringLiteral("Terugzetten onvolledig (%1): %2").arg(reason, reasonOf(failure)));
        return;
    }
    m_log.add(QStringLiteral("Vorige versie teruggezet: ") + reason);
    m_journal.release.clear(); // not installed: the download stays for another try
    finish();
}

// The staging folder, the journal and a downloaded release that was installed go; nothing else.
void ReleaseInstaller::finish() {
    QDir(m_folder + m_journal.staging).removeRecursively();
    const QFileInfo release(m_journal.release);
    if (m_journal.phase == UpdateJournal::Phase::Trial &&
        release.absolutePath() + QLatin1Char('/') == m_folder + QStringLiteral("TempDownloads/"))
        QFile::remove(release.absoluteFilePath());
    UpdateJournal::remove(m_folder);
}

bool ReleaseInstaller::recover() {
    std::optional<UpdateJournal> journal;
    try {
        journal = UpdateJournal::load(m_folder);
    } catch (const UpdateJournal::Unreadable&) {
        // Not written by an updater (each write is whole): leave it and every staging folder for a person.
        m_log.add(QStringLiteral("Het journaal %1 is onleesbaar; niets hersteld")
                      .arg(UpdateJournal::path(m_folder)));
        return false;
    }
    if (journal) {
        m_journal = *journal;
        resume();
    }
    const bool whole = !QFileInfo::exists(UpdateJournal::path(m_folder));
    removeLeftovers(whole ? QString() : m_journal.staging);
    m_programLock.unlock();
    return whole;
}

void ReleaseInstaller::resume() {
    const QString release = m_journal.release;
    // Only an update that got as far as the switch counts as handled; an unpacking is simply started over.
    if (m_journal.phase != UpdateJournal::Phase::Staging)
        m_resumedRelease = release;
    switch (m_journal.phase) {
    case UpdateJournal::Phase::Staging:
        m_log.add(
            QStringLiteral("Onderbroken update van %1 opgeruimd; er was nog niets gewijzigd").arg(release));
        finish();
        return;
    case UpdateJournal::Phase::Switching:
        if (!takeProgramLock())
            break;
        try {
            FileSwitch(m_folder, m_journal).rollForward();
        } catch (const std::exception& failure) {
            rollBack(QStringLiteral("onderbroken update niet af te maken: ") + reasonOf(failure));
            return;
        }
        m_log.add(QStringLiteral("Onderbroken update van %1 afgemaakt").arg(release));
        m_journal.phase = UpdateJournal::Phase::Trial;
        finish();
        return;
    case UpdateJournal::Phase::Trial:
        // A trial program that outlived its updater holds its lock: it runs, so it stays. One the updater had
        // only just started may still be on its way to the lock. Otherwise the lock is held while the
        // previous release goes back, so that no copy starts on a half-switched folder.
        if (programRunsWithin(kStartLimitMs) || !m_programLock.tryLock(0)) {
            m_log.add(
                QStringLiteral("Onderbroken update van %1: de nieuwe versie draait en blijft").arg(release));
            finish();
            return;
        }
        rollBack(QStringLiteral("de nieuwe versie had zich bij de onderbreking nog niet bewezen"));
        return;
    case UpdateJournal::Phase::RollingBack:
        if (!takeProgramLock())
            break;
        rollBack(QStringLiteral("onderbroken terugzetten afgemaakt"));
        return;
    }
    m_log.add(QStringLiteral("ZelvanVODO is actief; de onderbroken update wacht op de volgende start"));
}

// Staging folders of an updater that was killed, except the one a journal still needs.
void ReleaseInstaller::removeLeftovers(const QString& keep) const {
    const QFileInfoList folders =
        QDir(m_folder).entryInfoList({kStagingPrefix + QLatin1Char('*')},
                                     QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.fileName() == keep)
            continue;
        QDir(folder.absoluteFilePath()).removeRecursively();
        m_log.add(QStringLiteral("Achtergebleven map %1 verwijderd").arg(folder.fileName()));
    }
}

void ReleaseInstaller::startProgramIfStopped() {
    if (m_programLock.tryLock(0))
        startProgram();
}

void ReleaseInstaller::startProgram() {
    m_programLock.unlock();
    if (m_launcher.start())
        m_log.add(QStringLiteral("ZelvanVODO gestart (%1)").arg(m_launcher.description()));
    else
        m_log.add(QStringLiteral("ZelvanVODO kon niet worden gestart: ") + m_launcher.failure());
}
