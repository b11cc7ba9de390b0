#pragma once

#include <QString>

namespace zelvan::update {

namespace UpdateBackup {
// Keeps a copy of the executable as Backups/<its name> in the program folder, replacing the previous one,
// so that the updater can put it back. A copy that cannot be made is silently skipped: the check runs
// all the same.
void copyExecutable(const QString& programFolder, const QString& executable);
} // namespace UpdateBackup

} // namespace zelvan::update
