#pragma once

#include <QString>
#include <sys/types.h>

// Starts the program once the updater is done and tells whether it stays up. Without a unit the program
// becomes a process of its own session, so it outlives the updater; with a unit (the program ran as a
// systemd user service) the service manager starts it, as it always does.
class ProgramLauncher {
public:
    // unit: the program's user service, empty when it did not run as one.
    ProgramLauncher(QString programFolder, QString unit);

    // Starts the program; false with the reason in failure() when it could not be started.
    bool start();
    // Waits up to milliseconds: empty when the program still runs or ended as asked to, else how it died.
    QString watch(int milliseconds);
    QString failure() const { return m_failure; }
    // "proces 1234" or "dienst zelvan-vodo.service".
    QString description() const;

private:
    bool startProcess();
    bool startUnit();
    QString processEnd();
    QString unitEnd();
    QString systemctl(const QStringList& arguments) const;

    QString m_folder;
    QString m_unit;
    pid_t m_pid = 0;
    QString m_failure;
};
