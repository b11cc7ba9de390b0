#include "db/DriverError.h"

#include <QSqlDriver>
#include <QSqlError>

namespace zelvan::db {

namespace {
QString messageOf(const QSqlError& error, const QSqlDriver* driver) {
    const QString driverText = error.databaseText().trimmed();
    const QString message = driverText.isEmpty() ? error.driverText() : driverText;
    // FreeTDS gives 0 for what went wrong in the client (a time-out, a cancel): no server error.
    const QString number = error.nativeErrorCode();
    if (!driver || driver->dbmsType() != QSqlDriver::MSSqlServer || number.isEmpty() ||
        number == QStringLiteral("0"))
        return message;
    return message + QStringLiteral(" (SQL Server-fout ") + number + QLatin1Char(')');
}
} // namespace

DriverError::DriverError(const QSqlError& error, const QSqlDriver* driver)
    : core::AppError(messageOf(error, driver)) {}

} // namespace zelvan::db
