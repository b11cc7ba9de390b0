#pragma once

#include <QString>

namespace zelvan::db {

// A data source of odbc.ini, read the way unixODBC reads it for a connection.
class OdbcDataSource {
public:
    explicit OdbcDataSource(QString name) : m_name(std::move(name)) {}

    // The entry's value, or an empty text when the data source has none.
    QString entry(const char* key) const;
    // Whether the FreeTDS driver serves it.
    bool servedByFreeTds() const;

private:
    QString m_name;
};

} // namespace zelvan::db
