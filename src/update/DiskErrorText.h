#pragma once

#include <QString>

namespace zelvan::update {

namespace DiskErrorText {
// The system's reason for a failed file operation, in Dutch for the common ones (a full disk, no
// permission, a read-only file system, a full quota), else as the system says it.
QString of(int error);
} // namespace DiskErrorText

} // namespace zelvan::update
