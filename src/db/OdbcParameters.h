#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <vector>

namespace zelvan::db {

// Values bound to the markers ('?') of a prepared ODBC statement by the program itself, text as UTF-16
// (SQL_WVARCHAR). Qt's ODBC driver binds text on FreeTDS in the client's 8-bit character set, which the
// driver passes to SQL Server as varchar in the server's code page: a character outside Windows-1252 then
// stops the statement ("Error converting characters into server's character set"). As nvarchar every
// character arrives, and SQL Server itself stores what a varchar column can hold.
class OdbcParameters {
public:
    // Binds values[i] to marker i + 1 of the statement handle; the bound values live as long as this
    // object. A value the driver refuses is an AppError naming its position and type.
    OdbcParameters(void* statement, const QList<QVariant>& values);
    // Unbinds the values from the statement.
    ~OdbcParameters();
    OdbcParameters(const OdbcParameters&) = delete;
    OdbcParameters& operator=(const OdbcParameters&) = delete;

private:
    // False when the driver refuses the value.
    bool bind(int index, const QVariant& value);
    bool bindBuffer(int index, short cType, short sqlType, unsigned long columnSize, short decimals);

    void* m_statement;
    std::vector<QByteArray> m_buffers;
    std::vector<long> m_lengths;
};

} // namespace zelvan::db
