#pragma once

#include "core/AppError.h"

class QSqlDriver;
class QSqlError;

namespace zelvan::db {

// A failure of a database driver, carrying the driver's own message (Qt's generic text only when the
// driver gave none). A SQL Server error also carries its number, which the message alone does not name
// and which is what an administrator looks up.
class DriverError : public core::AppError {
public:
    explicit DriverError(const QSqlError& error, const QSqlDriver* driver = nullptr);
};

} // namespace zelvan::db
