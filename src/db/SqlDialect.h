#pragma once

#include <QString>

namespace zelvan::db {
// The few statement texts where the embedded database (SQLite) and SQL Server differ.
class SqlDialect {
public:
    explicit SqlDialect(bool embedded) : m_embedded(embedded) {}

    // A transaction that takes the write lock at its start: SQLite's deferred BEGIN would fail at once
    // with "database is locked" when another copy wrote between our read and our write.
    QString beginWrite() const;
    QString commit() const;
    QString rollback() const;
    // The current UTC time, and the UTC time a bound number of seconds (":seconds") from now.
    QString utcNow() const;
    QString utcAfterSeconds() const;
    // A date-time column as text "yyyy-MM-dd HH:mm:ss", whatever fraction of a second it holds.
    QString secondsText(const QString& column) const;
    // One row when the table exists.
    QString tableExists(const QString& table) const;
    // One row when the table has the column.
    QString columnExists(const QString& table, const QString& column) const;
    // "SELECT" + columns + from, at most count rows: SQL Server knows no LIMIT, SQLite no TOP.
    QString selectFirst(int count, const QString& columnsAndRest) const;

private:
    bool m_embedded;
};

} // namespace zelvan::db
