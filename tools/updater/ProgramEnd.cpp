#include "ProgramEnd.h"

#include <csignal>
#include <cstring>

namespace {
// The program's own code for "another copy holds the program folder".
constexpr int kFolderTaken = 3;
} // namespace

namespace ProgramEnd {

const QString kStillRunning = QStringLiteral("running");

QString byExitCode(int code) {
    if (code == 0 || code == kFolderTaken)
        return {};
    return QStringLiteral("afsluitcode %1").arg(code);
}

QString bySignal(int signal) {
    // The ends systemd also counts as clean: someone asked the program to stop.
    if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGPIPE)
        return {};
    const char* name = ::sigabbrev_np(signal);
    return QStringLiteral("signaal %1, SIG%2").arg(signal).arg(QString::fromLatin1(name ? name : "?"));
}

} // namespace ProgramEnd
