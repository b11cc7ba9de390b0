#pragma once

#include <QSqlDatabase>
#include <QString>

namespace zelvan::core {
class AppError;
}

namespace zelvan::db {

class OdbcAttributes;

// One Qt SQL connection registered under a name of its own, so that no two owners ever share one.
class NamedConnection {
public:
    explicit NamedConnection(const QString& prefix);
    ~NamedConnection();
    NamedConnection(const NamedConnection&) = delete;
    NamedConnection& operator=(const NamedConnection&) = delete;

    // Registers the connection with this driver; set its options on the result, then open().
    QSqlDatabase add(const QString& driver);
    // Registers an ODBC connection with its attributes and a bounded login. The driver receives exactly
    // the attributes' text.
    void addOdbc(const OdbcAttributes& attributes, int loginTimeoutSeconds);
    // Opens the registered connection. A failure removes it again and is an AppError with the driver's
    // own message, or saying that the server stopped answering after the login.
    void open();
    void close();
    bool connected() const;
    QSqlDatabase database() const;

private:
    // Removes the connection after a failed open and throws the failure.
    [[noreturn]] void discard(QSqlDatabase& db, const core::AppError& error);

    QString m_name;
};

} // namespace zelvan::db
