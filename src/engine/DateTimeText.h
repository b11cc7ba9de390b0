#pragma once

#include <QDate>
#include <QStringView>
#include <QTime>
#include <QVariant>

namespace zelvan::engine {

// A date and time of day read from a value without any time zone work: the report database gives
// date-times either as QDateTime/QDate (ODBC) or as text "yyyy-MM-dd HH:mm:ss" (SQLite), and parsing that
// text by hand is many times cheaper than QDateTime::fromString for every row.
struct DateTimeText {
    QDate date;
    QTime time;
    bool valid() const { return date.isValid(); }

    // "yyyy-MM-dd", optionally followed by ' ' or 'T' and "HH:mm", "HH:mm:ss" or "HH:mm:ss.zzz".
    static DateTimeText parseIso(QStringView text);
    static DateTimeText fromValue(const QVariant& value);
};

} // namespace zelvan::engine
