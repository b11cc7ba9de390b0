/*
 * Reads a date and time of day from a QDateTime, a QDate or ISO-like text, and gives an invalid
 * date for anything it cannot read. parseIso checks separators at fixed positions and reads digit
 * fields by hand.
 */
#include "engine/DateTimeText.h"

#include <QDateTime>

namespace zelvan::engine {

namespace {

// The value of `count` digits at text[at], or -1 when any of them is not a digit.
int digits(QStringView text, qsizetype at, int count) {
    // A run that would pass the end is rejected too, so callers need no length check before each
    // field.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

DateTimeText DateTimeText::parseIso(QStringView text) {
    DateTimeText result;
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return result;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return result;
    const QDate date(year, month, day);
    if (!date.isValid())
        return result;
    // A bare date is read as midnight.
    if (text.size() == 10) {
        result.date = date;
        result.time = QTime(0, 0);
        return result;
    }
    if ((text[10] != u' ' && text[10] != u'T') || text.size() < 16 || text[13] != u':')
        return result;
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2);
    int second = 0, milli = 0;
    if (text.size() > 16) {
        if (text[16] != u':' || (second = digits(text, 17, 2)) < 0)
            return result;
        // The fraction has up to three digits and is scaled to milliseconds: ".5" leaves the text
        // 21 long, so milli is multiplied twice, 5 to 500.
        if (text.size() > 19) {
            if (text[19] != u'.' || text.size() > 23 || (milli = digits(text, 20, int(text.size() - 20))) < 0)
                return result;
            for (qsizetype i = text.size(); i < 23; ++i)
                milli *= 10;
        }
    }
    const QTime time(hour, minute, second, milli);
    // QTime accepts the fields only as a valid time of day, so an hour such as 24 gives an invalid
    // result.
    if (hour < 0 || minute < 0 || !time.isValid())
        return result;
    result.date = date;
    result.time = time;
    return result;
}

DateTimeText DateTimeText::fromValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return {moment.date(), moment.time()};
    }
    case QMetaType::QDate:
        return {value.toDate(), QTime(0, 0)};
    case QMetaType::QString:
        // The text is trimmed first; any type not listed gives an invalid result.
        return parseIso(QStringView(*static_cast<const QString*>(value.constData())).trimmed());
    default:
        return {};
    }
}

} // namespace zelvan::engine
