#pragma once

#include <QSqlQuery>
#include <QStringDecoder>
#include <QVariant>
#include <memory>

struct sqlite3_stmt;

namespace zelvan::engine {

// Reads the rows of a query on Qt's SQLite driver straight from its statement. The driver turns every
// column of every row into a new QVariant (a new QString for each text, converted to UTF-16 by SQLite)
// before the caller takes the values it needs; for a report of a million rows that is most of the time
// spent reading. Here a text is decoded into the storage the row's previous value left, and numbers are
// stored as they are. The values are those the driver gives: 64-bit integers, doubles, texts, blobs as
// QByteArray, NULL as a null QString variant.
//
// Qt steps the statement to the first row when the query runs; next() takes that row through the
// QSqlQuery and steps the statement itself from the second row on, so QSqlQuery::next() and value() must
// not be used on the query while this reader is attached.
class SqliteRowReader {
public:
    // After the query ran; null when the query does not run on Qt's SQLite driver.
    static std::unique_ptr<SqliteRowReader> attach(QSqlQuery& query);

    // Moves to the next row; false at the end. Throws AppError with SQLite's message when the row cannot
    // be read.
    bool next();
    // The value of the column (from 0) in the current row, written over `value`.
    void read(int column, QVariant& value);

private:
    SqliteRowReader(QSqlQuery& query, sqlite3_stmt* statement);
    void readText(int column, QVariant& value);

    QSqlQuery& m_query;
    sqlite3_stmt* m_statement;
    bool m_first = true;
    bool m_done = false;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

} // namespace zelvan::engine
