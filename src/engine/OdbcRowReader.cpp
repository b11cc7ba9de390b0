/*
 * Reads each column of the current row through ODBC calls on the statement handle that Qt's driver
 * keeps. The constructor describes each column once, and read() uses the stored SQL type to choose
 * a C type. Fixed-size values go through readFixed. Character and binary data go through
 * readPieces, which calls SQLGetData until the value is complete. Every driver error ends in
 * fail(), which throws.
 */
#include "engine/OdbcRowReader.h"

#include "core/AppError.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlResult>
#include <sql.h>
#include <sqlext.h>

namespace zelvan::engine {

namespace {

// Long texts arrive in pieces of this many UTF-16 units, binary values of this many bytes.
constexpr int textPiece = 4096;
constexpr int bytePiece = 16384;

} // namespace

std::unique_ptr<OdbcRowReader> OdbcRowReader::attach(const QSqlQuery& query) {
    const QVariant handle = query.result()->handle();
    // Qt's ODBC result exposes its statement as a QVariant holding an SQLHANDLE; any other
    // driver's handle carries another type and gives null here.
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
    if (!statement)
        return nullptr;
    return std::unique_ptr<OdbcRowReader>(new OdbcRowReader(statement));
}

OdbcRowReader::OdbcRowReader(void* statement) : m_statement(statement) {
    SQLSMALLINT count = 0;
    SQLNumResultCols(m_statement, &count);
    // A negative count from a failed SQLNumResultCols is treated as zero columns, so read() then
    // reads every column as text.
    m_types.resize(size_t(std::max<SQLSMALLINT>(count, 0)), SQL_UNKNOWN_TYPE);
    for (SQLSMALLINT column = 0; column < count; ++column) {
        SQLSMALLINT type = SQL_UNKNOWN_TYPE, decimals = 0, nullable = 0, nameLength = 0;
        SQLULEN size = 0;
        // Only the SQL type is wanted, so no name buffer is passed; ODBC numbers columns from 1.
        // If the call fails, the type stays SQL_UNKNOWN_TYPE, which read() handles as text.
        SQLDescribeCol(m_statement, SQLUSMALLINT(column + 1), nullptr, 0, &nameLength, &type, &size,
                       &decimals, &nullable);
        m_types[size_t(column)] = type;
    }
}

void OdbcRowReader::fail(int column) const {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Only the first diagnostic record is used; the thrown message numbers the column from 1, as
    // ODBC does.
    SQLGetDiagRec(SQL_HANDLE_STMT, m_statement, 1, state, &native, message, sizeof message, &length);
    throw core::AppError(QStringLiteral("kolom %1 kan niet gelezen worden: %2")
                             .arg(column + 1)
                             .arg(QString::fromUtf8(reinterpret_cast<const char*>(message))));
}

// False for NULL.
template <typename Value> bool OdbcRowReader::readFixed(int column, short cType, Value& value) const {
    SQLLEN indicator = 0;
    const SQLRETURN result =
        SQLGetData(m_statement, SQLUSMALLINT(column + 1), cType, &value, sizeof value, &indicator);
    if (!SQL_SUCCEEDED(result))
        fail(column);
    return indicator != SQL_NULL_DATA;
}

// A column that may arrive in pieces: each piece the driver fills holds at most pieceUnits units (text
// leaves room in the buffer for the NUL it ends a piece with) and goes to append. False for NULL.
template <typename Unit, size_t bufferUnits, qsizetype pieceUnits, typename Append>
bool OdbcRowReader::readPieces(int column, short cType, Append append) const {
    Unit piece[bufferUnits];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result =
            SQLGetData(m_statement, SQLUSMALLINT(column + 1), cType, piece, sizeof piece, &indicator);
        // SQL_NO_DATA means the driver has nothing more for this column; the value counts as
        // present and holds what was appended so far.
        if (result == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(result))
            fail(column);
        if (indicator == SQL_NULL_DATA)
            return false;
        // The indicator holds the bytes still to come, or SQL_NO_TOTAL. A piece is the last only
        // after SQL_SUCCESS with a known length; otherwise the buffer came back full. For a
        // 10000-unit text, two calls append 4096 units each; the third returns SQL_SUCCESS with
        // indicator 3616 bytes, so 1808 units are appended and the loop ends.
        const bool whole = result == SQL_SUCCESS && indicator != SQL_NO_TOTAL;
        append(piece, whole ? std::min<qsizetype>(qsizetype(indicator / SQLLEN(sizeof(Unit))), pieceUnits)
                            : pieceUnits);
        if (whole)
            return true;
    }
}

QVariant OdbcRowReader::readText(int column) const {
    QString text;
    const bool present = readPieces<SQLWCHAR, textPiece + 1, textPiece>(
        column, SQL_C_WCHAR, [&](const SQLWCHAR* units, qsizetype count) {
            text.append(reinterpret_cast<const QChar*>(units), count);
        });
    return present ? QVariant(text) : QVariant();
}

QVariant OdbcRowReader::readBytes(int column) const {
    QByteArray bytes;
    const bool present = readPieces<char, bytePiece, bytePiece>(
        column, SQL_C_BINARY, [&](const char* data, qsizetype count) { bytes.append(data, count); });
    return present ? QVariant(bytes) : QVariant();
}

QVariant OdbcRowReader::read(int column) const {
    // A column number past the described columns falls back to SQL_UNKNOWN_TYPE and so is read as
    // text.
    switch (column < int(m_types.size()) ? m_types[size_t(column)] : SQL_UNKNOWN_TYPE) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    // Every integer type, SQL_BIT included, is requested as a signed 64-bit C value and returned
    // as qlonglong.
    case SQL_BIGINT: {
        SQLBIGINT value = 0;
        return readFixed(column, SQL_C_SBIGINT, value) ? QVariant(qlonglong(value)) : QVariant();
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    // Decimal and floating types are requested as double, leaving the conversion to the driver.
    case SQL_DOUBLE: {
        double value = 0;
        return readFixed(column, SQL_C_DOUBLE, value) ? QVariant(value) : QVariant();
    }
    case SQL_DATE:
    case SQL_TYPE_DATE: {
        SQL_DATE_STRUCT date{};
        return readFixed(column, SQL_C_TYPE_DATE, date) ? QVariant(QDate(date.year, date.month, date.day))
                                                        : QVariant();
    }
    case SQL_TIME:
    case SQL_TYPE_TIME: {
        SQL_TIME_STRUCT time{};
        return readFixed(column, SQL_C_TYPE_TIME, time) ? QVariant(QTime(time.hour, time.minute, time.second))
                                                        : QVariant();
    }
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT moment{};
        if (!readFixed(column, SQL_C_TYPE_TIMESTAMP, moment))
            return {};
        // ODBC gives the fraction in billionths of a second; dividing by 1000000 keeps
        // milliseconds, so 123456789 becomes 123 ms.
        return QDateTime(QDate(moment.year, moment.month, moment.day),
                         QTime(moment.hour, moment.minute, moment.second, int(moment.fraction / 1000000)));
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return readBytes(column);
    // Character, unknown and any other types are read as wide text, with the driver converting the
    // value.
    default:
        return readText(column);
    }
}

} // namespace zelvan::engine
