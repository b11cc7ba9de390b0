/*
 * Runs a staged program with "--self-check" and the program folder, and turns the way it ended
 * into an empty string on success or a short reason. Every failure is returned as text and nothing
 * is thrown.
 */
#include "ProgramCheck.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace ProgramCheck {

QString selfCheck(const QString& program, const QString& programFolder, int limitMs) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LD_BIND_NOW makes the dynamic linker resolve all symbols at start, and the offscreen
    // platform lets the check run without a display.
    environment.insert(QStringLiteral("LD_BIND_NOW"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(programFolder);
    // Input from the null device means any read by the program gets end-of-file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--self-check"), programFolder});
    if (!process.waitForStarted())
        return process.errorString();
    // On timeout the process is killed and reaped. The limit is reported in whole seconds, e.g.
    // 30000 ms gives 30.
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("geen antwoord binnen %1 s").arg(limitMs / 1000);
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    // At most 200 characters of stderr are appended to a reason.
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().left(200);
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("gestopt door een signaal") +
               (errors.isEmpty() ? QString() : QStringLiteral(": ") + errors);
    if (process.exitCode() != 0)
        return QStringLiteral("afsluitcode %1%2")
            .arg(process.exitCode())
            .arg(errors.isEmpty() ? QString() : QStringLiteral(": ") + errors);
    // Even exit code 0 fails unless the output starts with the program's name and a space.
    if (!output.startsWith(QStringLiteral("ZelvanVODO ")))
        return QStringLiteral("geen versie gemeld");
    return {};
}

} // namespace ProgramCheck
