/*
 * Binds each value of a list to a marker of a prepared ODBC statement, choosing the C type and SQL
 * type from the value's type. The constructor calls bind for each value. bind writes the value's
 * bytes into its own QByteArray in m_buffers and passes it, together with its length slot in
 * m_lengths, to bindBuffer, which calls SQLBindParameter. The driver reads through those pointers
 * only when the statement executes, so both vectors keep their size for the object's whole life,
 * and the destructor unbinds everything.
 */
#include "db/OdbcParameters.h"

#include "core/AppError.h"

#include <QDateTime>
#include <sql.h>
#include <sqlext.h>
#include <type_traits>

namespace zelvan::db {

namespace {
// The driver writes through &m_lengths[i] as an SQLLEN*, so the vector's element type must be
// exactly SQLLEN.
static_assert(std::is_same_v<long, SQLLEN>, "the lengths are kept as SQLLEN");

// SQL Server's nvarchar(n) holds at most 4000 UTF-16 units, varbinary(n) 8000 bytes; longer values go as
// (max).
constexpr qsizetype longestText = 4000;
constexpr qsizetype longestBytes = 8000;

// Copies the struct's raw bytes into storage the QByteArray owns, so the bound data outlives the
// temporary it came from.
template <typename Value> QByteArray bytesOf(const Value& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Whole seconds, as the embedded database keeps them.
SQL_TIMESTAMP_STRUCT timestampOf(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    // The fraction field is 0, so 12:30:45.678 is bound as 12:30:45.
    return {SQLSMALLINT(date.year()),
            SQLUSMALLINT(date.month()),
            SQLUSMALLINT(date.day()),
            SQLUSMALLINT(time.hour()),
            SQLUSMALLINT(time.minute()),
            SQLUSMALLINT(time.second()),
            0};
}

SQL_DATE_STRUCT dateOf(const QDate& date) {
    return {SQLSMALLINT(date.year()), SQLUSMALLINT(date.month()), SQLUSMALLINT(date.day())};
}
} // namespace

OdbcParameters::OdbcParameters(void* statement, const QList<QVariant>& values)
    : m_statement(statement), m_buffers(size_t(values.size())), m_lengths(size_t(values.size()), 0) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!bind(int(i), values.at(i)))
            throw core::AppError(
                QStringLiteral("Parameter %1 (%2) kan niet aan de ODBC-driver gegeven worden")
                    .arg(i + 1)
                    .arg(QString::fromLatin1(values.at(i).typeName())));
        // This runs after bindBuffer has set the length to the buffer's size; SQL_NULL_DATA
        // overrides it so the driver sends NULL whatever the buffer holds.
        if (values.at(i).isNull())
            m_lengths[size_t(i)] = SQL_NULL_DATA;
    }
}

OdbcParameters::~OdbcParameters() {
    // Without this reset the statement would keep pointers into buffers freed with this object.
    SQLFreeStmt(m_statement, SQL_RESET_PARAMS);
}

bool OdbcParameters::bind(int index, const QVariant& value) {
    QByteArray& buffer = m_buffers[size_t(index)];
    switch (value.typeId()) {
    case QMetaType::Bool:
        buffer = bytesOf(SQLCHAR(value.toBool() ? 1 : 0));
        return bindBuffer(index, SQL_C_BIT, SQL_BIT, 1, 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        buffer = bytesOf(SQLINTEGER(value.toInt()));
        return bindBuffer(index, SQL_C_SLONG, SQL_INTEGER, 10, 0);
    // UInt goes to BIGINT because values above 2147483647 do not fit an SQLINTEGER.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        buffer = bytesOf(SQLBIGINT(value.toLongLong()));
        return bindBuffer(index, SQL_C_SBIGINT, SQL_BIGINT, 19, 0);
    case QMetaType::Double:
    case QMetaType::Float:
        buffer = bytesOf(SQLDOUBLE(value.toDouble()));
        return bindBuffer(index, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0);
    case QMetaType::QDateTime:
        buffer = bytesOf(timestampOf(value.toDateTime()));
        return bindBuffer(index, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0);
    case QMetaType::QDate:
        buffer = bytesOf(dateOf(value.toDate()));
        return bindBuffer(index, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0);
    case QMetaType::QByteArray:
        buffer = value.toByteArray();
        // A 9000-byte array binds as SQL_LONGVARBINARY and an 8000-byte one as SQL_VARBINARY. The
        // column size is at least 1 because a size of 0 is not a valid column size.
        return bindBuffer(index, SQL_C_BINARY,
                          buffer.size() > longestBytes ? SQL_LONGVARBINARY : SQL_VARBINARY,
                          SQLULEN(std::max<qsizetype>(buffer.size(), 1)), 0);
    default: {
        // Text, and every other value as its text.
        const QString text = value.toString();
        // The QByteArray copies the UTF-16 data, so the buffer stays valid after text goes out of
        // scope. "héllo" gives 10 bytes with column size 5, since the column size counts
        // characters and the length counts bytes.
        buffer = QByteArray(reinterpret_cast<const char*>(text.utf16()),
                            text.size() * qsizetype(sizeof(char16_t)));
        return bindBuffer(index, SQL_C_WCHAR, text.size() > longestText ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                          SQLULEN(std::max<qsizetype>(text.size(), 1)), 0);
    }
    }
}

bool OdbcParameters::bindBuffer(int index, short cType, short sqlType, unsigned long columnSize,
                                short decimals) {
    QByteArray& buffer = m_buffers[size_t(index)];
    SQLLEN& length = m_lengths[size_t(index)];
    // The driver reads this slot at execution. The constructor may later overwrite it with
    // SQL_NULL_DATA.
    length = buffer.size();
    return SQL_SUCCEEDED(SQLBindParameter(m_statement, SQLUSMALLINT(index + 1), SQL_PARAM_INPUT, cType,
                                          sqlType, columnSize, decimals, buffer.data(), SQLLEN(buffer.size()),
                                          &length));
}

} // namespace zelvan::db
