/*
 * Each method returns one of two fixed statement texts, chosen by m_embedded: SQLite when it is
 * true, SQL Server otherwise. Callers execute these texts or embed them in larger statements.
 */
#include "db/SqlDialect.h"

namespace zelvan::db {

QString SqlDialect::beginWrite() const {
    return m_embedded ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN TRANSACTION");
}

QString SqlDialect::commit() const {
    return m_embedded ? QStringLiteral("COMMIT") : QStringLiteral("COMMIT TRANSACTION");
}

QString SqlDialect::rollback() const {
    // SQL Server raises an error on ROLLBACK when no transaction is open. The guard makes this
    // text harmless after the server has already ended the transaction.
    return m_embedded ? QStringLiteral("ROLLBACK")
                      : QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
}

QString SqlDialect::utcNow() const {
    return m_embedded ? QStringLiteral("datetime('now')") : QStringLiteral("GETUTCDATE()");
}

QString SqlDialect::utcAfterSeconds() const {
    // SQLite builds the modifier by concatenation, so a bound 30 becomes '30 seconds'.
    return m_embedded ? QStringLiteral("datetime('now', :seconds || ' seconds')")
                      : QStringLiteral("DATEADD(second, :seconds, GETUTCDATE())");
}

QString SqlDialect::secondsText(const QString& column) const {
    // Style 120 gives "yyyy-mm-dd hh:mi:ss.mmm", and char(19) cuts off the fraction. strftime
    // without %f yields the same 19 characters.
    return m_embedded ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', %1)").arg(column)
                      : QStringLiteral("CONVERT(char(19), %1, 120)").arg(column);
}

QString SqlDialect::tableExists(const QString& table) const {
    return m_embedded
               ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table)
               : QStringLiteral("SELECT 1 WHERE OBJECT_ID(N'dbo.%1', N'U') IS NOT NULL").arg(table);
}

QString SqlDialect::columnExists(const QString& table, const QString& column) const {
    return m_embedded
               ? QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE name = '%2'").arg(table, column)
               : QStringLiteral("SELECT 1 WHERE COL_LENGTH(N'dbo.%1', N'%2') IS NOT NULL").arg(table, column);
}

QString SqlDialect::selectFirst(int count, const QString& columnsAndRest) const {
    // selectFirst(5, "id FROM t") gives "SELECT id FROM t LIMIT 5" on SQLite and "SELECT TOP 5 id
    // FROM t" on SQL Server.
    return m_embedded ? QStringLiteral("SELECT %1 LIMIT %2").arg(columnsAndRest).arg(count)
                      : QStringLiteral("SELECT TOP %1 %2").arg(count).arg(columnsAndRest);
}

} // namespace zelvan::db
