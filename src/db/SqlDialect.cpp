#include "db/SqlDialect.h"

namespace zelvan::db {

QString SqlDialect::beginWrite() const {
    return m_embedded ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN TRANSACTION");
}

QString SqlDialect::commit() const {
    return m_embedded ? QStringLiteral("COMMIT") : QStringLiteral("COMMIT TRANSACTION");
}

QString SqlDialect::rollback() const {
    return m_embedded ? QStringLiteral("ROLLBACK")
                      : QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
}

QString SqlDialect::utcNow() const {
    return m_embedded ? QStringLiteral("datetime('now')") : QStringLiteral("GETUTCDATE()");
}

QString SqlDialect::utcAfterSeconds() const {
    return m_embedded ? QStringLiteral("datetime('now', :seconds || ' seconds')")
                      : QStringLiteral("DATEADD(second, :seconds, GETUTCDATE())");
}

QString SqlDialect::secondsText(const QString& column) const {
    return m_embedded ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', %1)").arg(column)
                      : QStringLiteral("CONVERT(char(19), %1, 120)").arg(column);
}

QString SqlDialect::tableExists(const QString& table) const {
    return m_embedded
               ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table)
               : QStringLiteral("SELECT 1 WHERE OBJECT_ID(N'dbo.%1', N'U') IS NOT NULL").arg(table);
}

} // namespace zelvan::db
