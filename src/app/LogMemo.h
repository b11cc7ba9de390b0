#pragma once

class QPlainTextEdit;

namespace zelvan::core {
class ActivityLog;
}

namespace zelvan::app {

// Shows the activity log in the "Logboek" tab's memo: the memo only follows the log, it holds nothing
// the log does not.
namespace LogMemo {
void follow(const core::ActivityLog& log, QPlainTextEdit& memo);
}

} // namespace zelvan::app
