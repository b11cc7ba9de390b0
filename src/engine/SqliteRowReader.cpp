#include "engine/SqliteRowReader.h"

#include "core/AppError.h"

#include <QSqlError>
#include <QSqlResult>
#include <sqlite3.h>

namespace zelvan::engine {

std::unique_ptr<SqliteRowReader> SqliteRowReader::attach(QSqlQuery& query) {
    const QVariant handle = query.result()->handle();
    // The driver hands its statement out as a QVariant of its own pointer type, known here by name.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    auto* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    if (!statement)
        return nullptr;
    return std::unique_ptr<SqliteRowReader>(new SqliteRowReader(query, statement));
}

SqliteRowReader::SqliteRowReader(QSqlQuery& query, sqlite3_stmt* statement)
    : m_query(query), m_statement(statement) {}

bool SqliteRowReader::next() {
    if (m_done)
        return false; // a statement stepped past its end would start over
    if (m_first) {
        m_first = false;
        if (m_query.next())
            return true;
        m_done = true;
        if (m_query.lastError().isValid())
            throw core::AppError(m_query.lastError().text());
        return false;
    }
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        m_done = true;
        return false;
    default:
        m_done = true;
        throw core::AppError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
    }
}

void SqliteRowReader::read(int column, QVariant& value) {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        value = QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
        break;
    case SQLITE_FLOAT:
        value = QVariant(sqlite3_column_double(m_statement, column));
        break;
    case SQLITE_NULL:
        value = QVariant(QMetaType::fromType<QString>());
        break;
    case SQLITE_BLOB:
        value = QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                           sqlite3_column_bytes(m_statement, column));
        break;
    default:
        readText(column, value);
        break;
    }
}

// A row's text usually replaces a text of the same column: its storage is reused when no one else holds it.
void SqliteRowReader::readText(int column, QVariant& value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    if (value.isNull() || value.typeId() != QMetaType::QString)
        value = QVariant(QStringLiteral(""));
    auto& target = *static_cast<QString*>(value.data());
    target.resize(bytes); // UTF-8 never has fewer bytes than UTF-16 has units
    QChar* out = target.data();
    // Most texts of a report are plain ASCII, which is copied unit for unit; the decoder takes the rest.
    int ascii = 0;
    while (ascii < bytes && static_cast<unsigned char>(text[ascii]) < 0x80) {
        out[ascii] = QLatin1Char(text[ascii]);
        ++ascii;
    }
    const QChar* end = m_utf8.appendToBuffer(out + ascii, QByteArrayView(text + ascii, bytes - ascii));
    target.truncate(end - target.constData());
}

} // namespace zelvan::engine
