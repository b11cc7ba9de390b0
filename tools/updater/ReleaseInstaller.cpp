#include "ReleaseInstaller.h"

#include "UpdaterLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
const QString kProgram = QStringLiteral("ZelvanVODO");
// What belongs to the installation's user, not to a release.
const QStringList kKept{QStringLiteral("ZelvanVODO.xml"), QStringLiteral("Export"),
                        QStringLiteral("VODO"),           QStringLiteral("Backups"),
                        QStringLiteral("TempDownloads"),  QStringLiteral("ZelvanUpdater.log")};
constexpr int kTarLimitMs = 120000;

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

bool renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A second name for the previous file (no copy needed), or a copy where the file system has no links.
bool keepPrevious(const QString& target, const QString& kept) {
    return QDir().mkpath(QFileInfo(kept).path()) &&
           (::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) == 0 ||
            QFile::copy(target, kept));
}

constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther;
} // namespace

ReleaseInstaller::ReleaseInstaller(QString programFolder, const UpdaterLog& log)
    : m_folder(std::move(programFolder)), m_log(log) {}

QString ReleaseInstaller::unquoted(const QString& argument) {
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('\'')) &&
        argument.endsWith(QLatin1Char('\'')))
        return argument.mid(1, argument.size() - 2);
    return argument;
}

bool ReleaseInstaller::isRunning(const QString& executable) {
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(processes.begin(), processes.end(), [&wanted](const QString& pid) {
        return pid.front().isDigit() &&
               QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")) == wanted;
    });
}

bool ReleaseInstaller::run(const QString& release) {
    m_log.add(QStringLiteral("Release: ") + release);
    QTemporaryDir work(m_folder + QStringLiteral(".ZelvanUpdater-XXXXXX"));
    QStringList files;
    QString refusal;
    try {
        files = stage(release, work.path() + QStringLiteral("/new"));
    } catch (const Failure& failure) {
        refusal = QString::fromStdString(failure.what());
        m_log.add(QStringLiteral("Geweigerd, niets gewijzigd: ") + refusal);
    }
    if (!waitForProgramEnd()) {
        m_log.add(QStringLiteral("ZelvanVODO is nog actief; niets gewijzigd"));
        return false;
    }
    bool installed = false;
    if (refusal.isEmpty()) {
        try {
            install(work.path(), files);
            installed = true;
            m_log.add(QStringLiteral("Geïnstalleerd: ") + files.join(QStringLiteral(", ")));
        } catch (const Failure& failure) {
            m_log.add(QStringLiteral("Installatie mislukt, vorige versie teruggezet: ") +
                      QString::fromStdString(failure.what()));
        }
    }
    restart();
    return installed;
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
// plain files and folders.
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
        if (kKept.contains(name.section(QLatin1Char('/'), 0, 0)))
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

bool ReleaseInstaller::waitForProgramEnd() const {
    const QString program = m_folder + kProgram;
    if (!isRunning(program))
        return true;
    m_log.add(QStringLiteral("Wacht tot ZelvanVODO is beëindigd"));
    const QDeadlineTimer deadline(m_waitLimitMs);
    while (isRunning(program)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

void ReleaseInstaller::install(const QString& work, const QStringList& files) const {
    QList<Replaced> done;
    try {
        for (const QString& file : files)
            replace(work, file, done);
    } catch (const Failure&) {
        rollBack(work, done);
        throw;
    }
}

void ReleaseInstaller::replace(const QString& work, const QString& file, QList<Replaced>& done) const {
    const QString target = m_folder + file;
    const QFileInfo existing(target);
    if (existing.isDir() || !QDir().mkpath(existing.path()))
        throw Failure(QStringLiteral("kan %1 niet plaatsen").arg(file));
    const bool hadPrevious = existing.exists();
    if (hadPrevious && !keepPrevious(target, work + QStringLiteral("/old/") + file))
        throw Failure(QStringLiteral("kan de vorige %1 niet bewaren").arg(file));
    if (!renameOver(work + QStringLiteral("/new/") + file, target))
        throw Failure(QStringLiteral("kan %1 niet vervangen: %2").arg(file, systemError()));
    done.append({file, hadPrevious});
}

void ReleaseInstaller::rollBack(const QString& work, const QList<Replaced>& done) const {
    for (auto step = done.crbegin(); step != done.crend(); ++step) {
        const QString target = m_folder + step->file;
        const bool restored = step->hadPrevious
                                  ? renameOver(work + QStringLiteral("/old/") + step->file, target)
                                  : QFile::remove(target);
        if (!restored && step->file == kProgram && restoreFromBackups())
            continue;
        if (!restored)
            m_log.add(QStringLiteral("Kon %1 niet terugzetten").arg(step->file));
    }
}

bool ReleaseInstaller::restoreFromBackups() const {
    const QString target = m_folder + kProgram;
    const QString copy = target + QStringLiteral(".terug");
    QFile::remove(copy);
    return QFile::copy(m_folder + QStringLiteral("Backups/") + kProgram, copy) &&
           QFile::setPermissions(copy, kExecutable) && renameOver(copy, target);
}

void ReleaseInstaller::restart() const {
    qint64 pid = 0;
    if (QProcess::startDetached(m_folder + kProgram, {}, m_folder, &pid))
        m_log.add(QStringLiteral("ZelvanVODO gestart (proces %1)").arg(pid));
    else
        m_log.add(QStringLiteral("ZelvanVODO kon niet worden gestart"));
}
