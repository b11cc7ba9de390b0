#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class UpdaterLog;

// Installs a release into the program folder: either a new ZelvanVODO executable, or a .tar.gz of program
// files with ZelvanVODO at its top. It waits until the running program has ended, replaces each file by
// an atomic rename, leaves the settings file and the folders Export/, VODO/, Backups/ and TempDownloads/
// alone, puts everything back when a step fails, and starts the program again.
class ReleaseInstaller {
public:
    ReleaseInstaller(QString programFolder, const UpdaterLog& log);

    // How long to wait for the running program to end.
    void setWaitLimit(int milliseconds) { m_waitLimitMs = milliseconds; }

    // True when the release was installed. A refused release changes nothing.
    bool run(const QString& release);

    // The path without the single quotes the program puts around it.
    static QString unquoted(const QString& argument);
    // True while a process runs the executable at this path.
    static bool isRunning(const QString& executable);

    // A release that cannot be installed, or a step of the installation that failed.
    struct Failure : std::runtime_error {
        explicit Failure(const QString& text) : std::runtime_error(text.toStdString()) {}
    };

private:
    struct Replaced {
        QString file;
        bool hadPrevious;
    };

    QStringList stage(const QString& release, const QString& staging) const;
    QStringList stageArchive(const QString& release, const QString& staging) const;
    bool waitForProgramEnd() const;
    void install(const QString& work, const QStringList& files) const;
    void replace(const QString& work, const QString& file, QList<Replaced>& done) const;
    void rollBack(const QString& work, const QList<Replaced>& done) const;
    bool restoreFromBackups() const;
    void restart() const;

    QString m_folder;
    const UpdaterLog& m_log;
    int m_waitLimitMs = 60000;
};
