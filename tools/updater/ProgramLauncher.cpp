/*
 * Starts the program in one of two modes, chosen by whether m_unit is empty. In the first it forks
 * and execs the program directly in a new session. In the second it asks the systemd user manager
 * to start the unit through systemctl. start records m_pid, which watch then uses: every 100 ms it
 * runs processEnd or unitEnd until the deadline passes. ProgramEnd::kStillRunning separates "still
 * up" from an empty result, which means a clean end. Both end checks classify how the program
 * stopped through ProgramEnd.
 */
#include "ProgramLauncher.h"

#include "ProgramEnd.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kPollMs = 100;
constexpr int kSystemctlLimitMs = 30000;
} // namespace

ProgramLauncher::ProgramLauncher(QString programFolder, QString unit)
    : m_folder(std::move(programFolder)), m_unit(std::move(unit)) {}

QString ProgramLauncher::description() const {
    return m_unit.isEmpty() ? QStringLiteral("proces %1").arg(m_pid) : QStringLiteral("dienst ") + m_unit;
}

bool ProgramLauncher::start() {
    m_failure.clear();
    return m_unit.isEmpty() ? startProcess() : startUnit();
}

bool ProgramLauncher::startProcess() {
    // The path is encoded before fork so the child only has to call setsid, chdir, execl and
    // _exit.
    const QByteArray program = QFile::encodeName(m_folder + QStringLiteral("ZelvanVODO"));
    const QByteArray folder = QFile::encodeName(m_folder);
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        // A session of its own: a signal to the updater's group never reaches the program.
        ::setsid();
        // execl runs only after chdir succeeds. If either fails, exit code 127 is treated by
        // byExitCode as a fault.
        if (::chdir(folder.constData()) == 0)
            ::execl(program.constData(), program.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Only the parent reaches this line; the child has either exec'd or exited.
    m_pid = pid;
    return true;
}

QString ProgramLauncher::systemctl(const QStringList& arguments) const {
    QProcess process;
    process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    // A timeout or a nonzero exit gives an empty string, which callers read as "unknown".
    if (!process.waitForFinished(kSystemctlLimitMs) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

bool ProgramLauncher::startUnit() {
    // A unit that failed before would refuse to start after too many tries.
    systemctl({QStringLiteral("reset-failed"), m_unit});
    QProcess process;
    process.start(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("start"), m_unit});
    if (!process.waitForFinished(kSystemctlLimitMs) || process.exitCode() != 0) {
        m_failure = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    // An empty or unparsable MainPID becomes 0, and unitEnd then skips its liveness probe.
    m_pid = systemctl({QStringLiteral("show"), QStringLiteral("--value"), QStringLiteral("-p"),
                       QStringLiteral("MainPID"), m_unit})
                .toInt();
    return true;
}

QString ProgramLauncher::watch(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        // The check runs before the deadline test, so even a zero limit checks once.
        const QString end = m_unit.isEmpty() ? processEnd() : unitEnd();
        if (end != ProgramEnd::kStillRunning)
            return end;
        // A program still running at the deadline counts as having stayed up.
        if (deadline.hasExpired())
            return {};
        QThread::msleep(kPollMs);
    }
}

QString ProgramLauncher::processEnd() {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0)
        return ProgramEnd::kStillRunning;
    // A failed waitpid, e.g. a child that was already reaped, is treated as a clean end.
    if (done < 0)
        return {};
    return WIFSIGNALED(status) ? ProgramEnd::bySignal(WTERMSIG(status))
                               : ProgramEnd::byExitCode(WEXITSTATUS(status));
}

// The service manager keeps how the unit's main process ended: 1 an exit code, 2 or 3 a signal.
QString ProgramLauncher::unitEnd() {
    // Signal 0 only tests that the process exists.
    if (m_pid > 0 && ::kill(m_pid, 0) == 0)
        return ProgramEnd::kStillRunning;
    const QStringList values = systemctl({QStringLiteral("show"), QStringLiteral("--value"),
                                          QStringLiteral("-p"), QStringLiteral("ExecMainCode"),
                                          QStringLiteral("-p"), QStringLiteral("ExecMainStatus"), m_unit})
                                   .split(QLatin1Char('\n'));
    // Anything other than exactly two lines, including an empty reply, counts as a clean end.
    if (values.size() != 2)
        return {};
    const int code = values.at(0).trimmed().toInt();
    const int status = values.at(1).trimmed().toInt();
    // Any code other than CLD_EXITED is treated as a signal, e.g. code 2 with status 11 goes to
    // bySignal(11).
    return code == CLD_EXITED ? ProgramEnd::byExitCode(status) : ProgramEnd::bySignal(status);
}
