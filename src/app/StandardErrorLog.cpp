/*
 * Mirrors the activity log onto standard error, one UTF-8 line per entry.
 */
#include "app/StandardErrorLog.h"

#include "core/ActivityLog.h"

#include <cstdio>
#include <unistd.h>

namespace zelvan::app {

namespace StandardErrorLog {

namespace {
void writeLine(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    // Flushed after each line, so a pipe or journal receives it at once.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
} // namespace

void follow(const core::ActivityLog& log, bool onTerminalToo) {
    if (!onTerminalToo && ::isatty(STDERR_FILENO))
        return;
    for (auto line = log.lines().crbegin(); line != log.lines().crend(); ++line)
        writeLine(*line);
    QObject::connect(&log, &core::ActivityLog::lineAdded, &writeLine);
    // A replaced line is written again as a new line.
    QObject::connect(&log, &core::ActivityLog::replaced, &writeLine);
}

} // namespace StandardErrorLog

} // namespace zelvan::app
