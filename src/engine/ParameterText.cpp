/*
 * Converts parameter values typed as text into the QVariant bound to a query, with one accepted
 * form per Parameter::Type. convert() trims the text and returns a null QVariant for a blank value
 * that is not text. Otherwise it returns the converted value or throws with a Dutch description of
 * what was expected. forDriver() changes only date and date-time values, and only for the QSQLITE
 * driver.
 */
#include "engine/ParameterText.h"

#include "core/AppError.h"
#include "engine/DateTimeText.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zelvan::engine {

namespace {

// A point or a comma can be the decimal mark. When both occur, the later one is the decimal mark
// and the other is grouping. In "1.234,5" the part before the comma, "1.234", has valid groups of
// three; the point is removed and the comma replaced, giving 1234.5.
std::optional<double> decimal(QString text) {
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9.,]*[0-9][0-9.,]*$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const qsizetype lastPoint = text.lastIndexOf(u'.'), lastComma = text.lastIndexOf(u',');
    if (lastPoint >= 0 && lastComma >= 0) {
        const QChar grouping = lastPoint > lastComma ? QChar(u',') : QChar(u'.');
        const qsizetype mark = qMax(lastPoint, lastComma);
        // Grouping marks stand between groups of three digits, before the decimal mark.
        static const QRegularExpression groups(QStringLiteral("^[+-]?[0-9]{1,3}(?:[.,][0-9]{3})*$"));
        // The part before the decimal mark must not hold that mark again: "1,234.567,8" does, so
        // it is rejected.
        if (!groups.match(text.left(mark)).hasMatch() || text.left(mark).contains(text[mark]))
            return std::nullopt;
        text.remove(grouping);
    } else if (text.count(u',') + text.count(u'.') > 1) {
        return std::nullopt;
    }
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// "yyyy-MM-dd" or "dd-MM-yyyy", then optionally " HH:mm[:ss]" or "THH:mm[:ss]".
DateTimeText moment(const QString& text) {
    static const QRegularExpression dutch(QStringLiteral("^([0-9]{2})-([0-9]{2})-([0-9]{4})(.*)$"));
    // dd-MM-yyyy is rewritten as yyyy-MM-dd with any time part appended unchanged, so both forms
    // go through parseIso.
    if (const auto match = dutch.match(text); match.hasMatch())
        return DateTimeText::parseIso(QString(match.captured(3) + u'-' + match.captured(2) + u'-' +
                                              match.captured(1) + match.captured(4)));
    return DateTimeText::parseIso(text);
}

} // namespace

// Names used in the error messages; a value outside the enum gives an empty string.
QString ParameterText::typeName(Parameter::Type type) {
    switch (type) {
    case Parameter::Type::Text:
        return QStringLiteral("text");
    case Parameter::Type::Integer:
        return QStringLiteral("integer");
    case Parameter::Type::Decimal:
        return QStringLiteral("decimal");
    case Parameter::Type::Date:
        return QStringLiteral("date");
    case Parameter::Type::DateTime:
        return QStringLiteral("datetime");
    case Parameter::Type::Boolean:
        return QStringLiteral("boolean");
    }
    return {};
}

QVariant ParameterText::convert(const Parameter& parameter, const QString& raw) {
    const QString text = raw.trimmed();
    using Type = Parameter::Type;
    // Text values are returned untrimmed; every other type is converted from the trimmed text.
    if (parameter.type == Type::Text)
        return raw;
    if (text.isEmpty())
        return QVariant();
    QString expected;
    switch (parameter.type) {
    case Type::Text:
        break;
    case Type::Integer: {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        // The expression limits the text to a sign and digits; toLongLong still fails on overflow,
        // so 99999999999999999999 gets the error.
        const qlonglong value = integer.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        if (ok)
            return value;
        expected = QStringLiteral("geen geheel getal");
        break;
    }
    case Type::Decimal:
        if (const std::optional<double> value = decimal(text))
            return *value;
        expected = QStringLiteral("geen getal (bijvoorbeeld 12,5 of 12.5)");
        break;
    case Type::Date: {
        const DateTimeText value = moment(text);
        // Exactly ten characters rules out a time part: a text that parses with one is still
        // rejected as a date.
        if (value.valid() && text.size() == 10)
            return value.date;
        expected = QStringLiteral("geen datum (jjjj-mm-dd of dd-mm-jjjj)");
        break;
    }
    case Type::DateTime: {
        const DateTimeText value = moment(text);
        if (value.valid())
            return QDateTime(value.date, value.time);
        expected = QStringLiteral("geen datum en tijd (jjjj-mm-dd uu:mm[:ss] of dd-mm-jjjj uu:mm[:ss])");
        break;
    }
    case Type::Boolean: {
        const QString lower = text.toLower();
        // Compared after lowercasing, so "JA" and "Yes" are accepted too.
        if (lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("ja") ||
            lower == QLatin1String("yes"))
            return true;
        if (lower == QLatin1String("0") || lower == QLatin1String("false") || lower == QLatin1String("nee") ||
            lower == QLatin1String("no"))
            return false;
        expected = QStringLiteral("geen ja/nee-waarde (1, 0, true, false, ja, nee)");
        break;
    }
    }
    // The message quotes the text as given, before trimming.
    throw core::AppError(QStringLiteral("Parameter \"%1\" (%2): \"%3\" is %4")
                             .arg(parameter.name, typeName(parameter.type), raw, expected));
}

QVariant ParameterText::forDriver(const QVariant& value, const QSqlDatabase& database) {
    // Other drivers, and values that are not dates, pass through unchanged.
    if (database.driverName() != QLatin1String("QSQLITE"))
        return value;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value;
}

} // namespace zelvan::engine
