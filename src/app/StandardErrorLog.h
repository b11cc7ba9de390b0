#pragma once

class ActivityLog;

// Copies the activity log to standard error when that is not a terminal, so a service journal or a cron
// mail keeps what the "Logboek" tab shows. Nothing is written to a file.
namespace StandardErrorLog {
// Writes the lines the log already holds, oldest first, and from then on every new one.
void follow(const ActivityLog& log);
} // namespace StandardErrorLog
