#include "db/DriverError.h"

#include <QSqlError>

namespace zelvan::db {

namespace {
QString messageOf(const QSqlError& error) {
    const QString driverText = error.databaseText().trimmed();
    return driverText.isEmpty() ? error.driverText() : driverText;
}
} // namespace

DriverError::DriverError(const QSqlError& error) : core::AppError(messageOf(error)) {}

} // namespace zelvan::db
