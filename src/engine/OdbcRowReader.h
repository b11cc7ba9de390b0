#pragma once

#include <QSqlQuery>
#include <QVariant>
#include <memory>
#include <vector>

namespace zelvan::engine {

// Reads the current row of a query on Qt's ODBC driver straight from its statement handle, each column in
// the C type its SQL type needs. Qt reads a column the driver announces as SQL_INTEGER into 32 bits, and
// the SQLite ODBC driver announces every INTEGER (and untyped) column so while it holds 64-bit values:
// 10^12 would arrive as -727379968 without an error. Here every integer is read as 64 bits, whatever the
// driver says. Columns must be read in ascending order, once per row, and Qt's value() not used at all.
class OdbcRowReader {
public:
    // After the query ran; null when the query does not run on ODBC.
    static std::unique_ptr<OdbcRowReader> attach(const QSqlQuery& query);

    // The value of the column (from 0) in the current row; NULL as an invalid QVariant. Throws AppError
    // with the driver's message when the column cannot be read.
    QVariant read(int column) const;

private:
    explicit OdbcRowReader(void* statement);
    QVariant readText(int column) const;
    QVariant readBytes(int column) const;
    template <typename Unit, size_t bufferUnits, qsizetype pieceUnits, typename Append>
    bool readPieces(int column, short cType, Append append) const;
    template <typename Value> bool readFixed(int column, short cType, Value& value) const;
    [[noreturn]] void fail(int column) const;

    void* m_statement;
    std::vector<short> m_types; // SQL type by column
};

} // namespace zelvan::engine
