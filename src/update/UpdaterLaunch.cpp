/*
 * Starts the updater as a separate process so that it can outlive this one. When this process runs
 * as a systemd service, serviceUnit reads its unit name from /proc/self/cgroup. start then asks
 * systemd-run to run the updater in a transient user unit of its own, passing that unit name in
 * ZELVAN_PROGRAM_UNIT. Outside a service, or when systemd-run does not report success, the updater
 * is started detached through the shell actions instead.
 */
#include "update/UpdaterLaunch.h"

#include "core/ShellActions.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace zelvan::update {

namespace {
// Bound on waiting for systemd-run to return; running past it counts as failure, and start then
// falls back to a detached start.
constexpr int kSystemdRunLimitMs = 20000;

bool startInOwnUnit(const QString& unit, const QString& updater, const QString& argument) {
    QProcess run;
    run.start(QStringLiteral("systemd-run"),
              {QStringLiteral("--user"), QStringLiteral("--collect"), QStringLiteral("--quiet"),
               QStringLiteral("--unit=zelvan-updater-%1").arg(QCoreApplication::applicationPid()),
               QStringLiteral("--property=Restart=on-abnormal"),
               QStringLiteral("--setenv=ZELVAN_PROGRAM_UNIT=") + unit, updater, argument});
    // Success needs all three: finished within the limit, not crashed, and exit code 0.
    return run.waitForFinished(kSystemdRunLimitMs) && run.exitStatus() == QProcess::NormalExit &&
           run.exitCode() == 0;
}
} // namespace

namespace UpdaterLaunch {

QString serviceUnit() {
    // systemd sets INVOCATION_ID for the processes it starts, so without it there is no unit to
    // look for and the cgroup file is not read.
    if (!qEnvironmentVariableIsSet("INVOCATION_ID"))
        return {};
    QFile groups(QStringLiteral("/proc/self/cgroup"));
    if (!groups.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : groups.readAll().split('\n')) {
        // The text after the last slash is the candidate, e.g.
        // "0::/user.slice/zelvan-vodo.service" gives "zelvan-vodo.service"; a line without a slash
        // yields itself whole.
        const QByteArray unit = line.mid(line.lastIndexOf('/') + 1);
        if (unit.endsWith(".service"))
            return QString::fromUtf8(unit);
    }
    return {};
}

void start(core::ShellActions& shell, const QString& programFolder, const QString& release) {
    const QString updater = programFolder + QStringLiteral("ZelvanUpdater");
    // One argument, the path between single quotes, and no shell that could read anything into it.
    const QString argument = QLatin1Char('\'') + release + QLatin1Char('\'');
    const QString unit = serviceUnit();
    if (!unit.isEmpty() && startInOwnUnit(unit, updater, argument))
        return;
    shell.startDetached(updater, {argument});
}

} // namespace UpdaterLaunch

} // namespace zelvan::update
