#pragma once

#include "UpdateJournal.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <stdexcept>

class ProgramLauncher;
class UpdaterLog;

// Installs a release into the program folder: either a new ZelvanVODO executable, or a .tar.gz of program
// files with ZelvanVODO at its top. The release is unpacked beside the program, its program must pass its
// self-check, and only then, once the running program has ended, are the files switched. The started
// program is watched for a while; one that dies is replaced by the previous release again. Every step is
// journalled first, so that recover() can finish or undo the work of an updater that was killed. The
// settings file and the folders Export/, VODO/, Backups/ and TempDownloads/ are never touched.
class ReleaseInstaller {
public:
    ReleaseInstaller(QString programFolder, const UpdaterLog& log, ProgramLauncher& launcher);

    // How long to wait for the running program to end.
    void setWaitLimit(int milliseconds) { m_waitLimitMs = milliseconds; }
    // How long a newly installed program must stay up to be kept.
    void setWatchTime(int milliseconds) { m_watchMs = milliseconds; }

    // Installs the release and starts the program; true when the new release runs. A refused release
    // changes nothing, and the previous program is started again.
    bool run(const QString& release);
    // Finishes or undoes what an earlier updater left unfinished and removes its leftovers; starts nothing.
    // True when the folder holds one whole release afterwards.
    bool recover();
    // The release of the unfinished switch that recover() finished or undid, empty when it found none.
    QString resumedRelease() const { return m_resumedRelease; }
    // Starts the program unless a copy of it runs.
    void startProgramIfStopped();

    // The path without the single quotes the program puts around it.
    static QString unquoted(const QString& argument);

    // A release that cannot be installed, or a step of the installation that failed.
    struct Failure : std::runtime_error {
        explicit Failure(const QString& text) : std::runtime_error(text.toStdString()) {}
    };

private:
    QStringList stage(const QString& release, const QString& staging) const;
    QStringList stageArchive(const QString& release, const QString& staging) const;
    void checkStagedProgram(const QString& program) const;
    void resume();
    // Whether a copy of the program holds its lock now or takes it within the time.
    bool programRunsWithin(int milliseconds) const;
    bool takeProgramLock();
    bool install();
    bool watchStart();
    void rollBack(const QString& reason);
    void finish();
    void removeLeftovers(const QString& keep) const;
    void startProgram();

    QString m_folder;
    const UpdaterLog& m_log;
    ProgramLauncher& m_launcher;
    // Held while files move: no copy of the program starts on a half-switched folder.
    QLockFile m_programLock;
    UpdateJournal m_journal;
    QString m_resumedRelease;
    int m_waitLimitMs = 60000;
    int m_watchMs = 15000;
};
