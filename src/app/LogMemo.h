#pragma once

class ActivityLog;
class QPlainTextEdit;

// Shows the activity log in the "Logboek" tab's memo: the memo only follows the log, it holds nothing
// the log does not.
namespace LogMemo {
void follow(const ActivityLog& log, QPlainTextEdit& memo);
}
