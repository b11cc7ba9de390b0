#pragma once

#include <QString>

namespace zelvan::db {

// An ODBC connection string built attribute by attribute for unixODBC, the FreeTDS driver and Qt's ODBC
// driver. Every value reaches the driver exactly as given, or add() refuses it: no value can end its
// attribute early or add another one.
class OdbcAttributes {
public:
    // field is the setting the value comes from, as the settings tab names it; a refusal names the field,
    // never the value, which may be a password.
    OdbcAttributes& add(const QString& key, const QString& value, const QString& field = {});
    // Every attribute ends in ";", also the last: Qt hands the text over with its terminating NUL counted
    // in the length, and FreeTDS would otherwise read that NUL as part of the last value.
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace zelvan::db
