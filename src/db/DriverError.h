#pragma once

#include "core/AppError.h"

class QSqlError;

namespace zelvan::db {

// A failure of a database driver, carrying the driver's own message (Qt's generic text only when the
// driver gave none).
class DriverError : public core::AppError {
public:
    explicit DriverError(const QSqlError& error);
};

} // namespace zelvan::db
