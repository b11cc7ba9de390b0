#pragma once

#include <QString>

// How a started program ended, as the watch after an update judges it: empty when it was no fault of the
// release (asked to stop, or another copy already runs), else the reason to roll back.
namespace ProgramEnd {
extern const QString kStillRunning;
QString byExitCode(int code);
QString bySignal(int signal);
} // namespace ProgramEnd
