#pragma once

namespace zelvan::core {
class ActivityLog;
}

namespace zelvan::app {

// Copies the activity log to standard error when that is not a terminal (or always, for a run that shows no
// window), so a service journal or a cron mail keeps what the "Logboek" tab shows.
namespace StandardErrorLog {
// Writes the lines the log already holds, oldest first, and from then on every new one.
void follow(const core::ActivityLog& log, bool onTerminalToo = false);
} // namespace StandardErrorLog

} // namespace zelvan::app
