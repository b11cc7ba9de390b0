#pragma once

#include <QString>

// Runs a staged program's self-check before it may replace the running one: it must start, read its
// version block and the settings of the program folder, say "ZelvanVODO <version>" and end with 0.
namespace ProgramCheck {
// Empty when the check passed, else what went wrong. Libraries are bound at start, so a missing symbol
// fails here and not later in the running program.
QString selfCheck(const QString& program, const QString& programFolder, int limitMs);
} // namespace ProgramCheck
