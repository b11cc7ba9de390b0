#pragma once

#include "update/UpdateEnums.h"

#include <QString>

namespace zelvan::update {

namespace FileDigest {
// The digest of the file as upper-case hexadecimal digits: 8 for CRC-32, 32 for MD5, 40 for SHA-1; empty
// for None. An unreadable file is an AppError.
QString of(const QString& path, THashType type);
} // namespace FileDigest

} // namespace zelvan::update
