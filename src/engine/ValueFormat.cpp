/*
 * Turns a layout's pattern text into a compiled form once, then renders each value with it.
 * compile treats a pattern containing '0' or '#' as a number pattern and anything else as a date
 * pattern. compileNumber keeps a prefix, a suffix, digit counts and a grouping flag; compileDate
 * keeps a list of pieces, each a literal text or a date/time field. format sends missing values to
 * empty text, numbers through DecimalText, dates through the pieces, and the plain kind through
 * fixed default patterns. Pattern faults are stored in m_error rather than thrown, while
 * non-finite values throw AppError when formatting.
 */
#include "engine/ValueFormat.h"

#include "core/AppError.h"
#include "engine/DateTimeText.h"
#include "engine/DecimalText.h"

#include <cstdlib>

namespace zelvan::engine {

// Only the first character of the locale's decimal point and group separator is kept. Month 1 is
// stored at index 0 and day 1 (Monday in QLocale) at index 0, which is why formatDate subtracts 1
// from the month and from dayOfWeek().
FormatLocale::FormatLocale(const QLocale& locale)
    : decimal(locale.decimalPoint().at(0)), group(locale.groupSeparator().at(0)) {
    for (int month = 1; month <= 12; ++month) {
        monthsShort << locale.monthName(month, QLocale::ShortFormat);
        monthsLong << locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 1; day <= 7; ++day) {
        daysShort << locale.dayName(day, QLocale::ShortFormat);
        daysLong << locale.dayName(day, QLocale::LongFormat);
    }
}

// A default ValueFormat is Plain with an empty error, so an empty pattern prints values plainly.
// For example, "#,##0.00" contains '0' and compiles as a number; "dd-MM-yyyy" contains neither '0'
// nor '#' and compiles as a date.
ValueFormat ValueFormat::compile(const QString& pattern) {
    ValueFormat format;
    if (pattern.isEmpty())
        return format;
    if (pattern.contains(u'0') || pattern.contains(u'#'))
        format.compileNumber(pattern);
    else
        format.compileDate(pattern);
    return format;
}

void ValueFormat::compileNumber(const QString& pattern) {
    m_kind = Kind::Number;
    // The digits part starts at the first '0', '#', ',' or '.' and ends at the last '0' or '#';
    // separators after the last placeholder belong to the suffix. Example "#,##0.00 %": first 0,
    // last 7, prefix "", suffix " %", digits "#,##0.00".
    qsizetype first = 0;
    while (first < pattern.size() && !QStringView(u"0#,.").contains(pattern[first]))
        ++first;
    qsizetype last = pattern.size() - 1;
    while (last > first && !QStringView(u"0#").contains(pattern[last]))
        --last;
    // Text around the digits may be quoted ('%' or 'nr.'), '' being a quote itself.
    const auto literal = [](QString text) {
        // Doubled quotes are parked as a control character while single quotes are stripped, then
        // restored: "'nr.'" becomes "nr.", and "''" becomes "'".
        return text.replace(QStringLiteral("''"), QStringLiteral("\x01"))
            .remove(u'\'')
            .replace(u'\x01', u'\'');
    };
    m_prefix = literal(pattern.left(first));
    m_suffix = literal(pattern.mid(last + 1));
    const QString digitsPart = pattern.mid(first, last - first + 1);
    const qsizetype point = digitsPart.indexOf(u'.');
    const QString integer = point < 0 ? digitsPart : digitsPart.left(point);
    const QString fraction = point < 0 ? QString() : digitsPart.mid(point + 1);
    static const QString integerChars = QStringLiteral("0#,");
    static const QString fractionChars = QStringLiteral("0#");
    const auto only = [](const QString& text, const QString& allowed) {
        for (const QChar c : text)
            if (!allowed.contains(c))
                return false;
        return true;
    };
    // Allowed shapes: the integer part holds only '0', '#' and ',', the fraction only '0' and '#';
    // the fraction may not put a '0' after a '#', and the integer part may not put a '#' after a
    // '0'. "#0.0#" passes, "0#" and ".#0" fail, and a second '.' leaves a '.' in the fraction and
    // fails.
    if (!only(integer, integerChars) || !only(fraction, fractionChars) ||
        (fraction.indexOf(u'#') >= 0 && fraction.indexOf(u'0', fraction.indexOf(u'#')) >= 0) ||
        (integer.indexOf(u'0') >= 0 && integer.indexOf(u'#', integer.indexOf(u'0')) >= 0)) {
        m_error = QStringLiteral("ongeldig getalpatroon \"%1\"").arg(pattern);
        return;
    }
    if (fraction.size() > 9) {
        m_error = QStringLiteral("getalpatroon \"%1\": hoogstens 9 decimalen").arg(pattern);
        return;
    }
    // Any comma in the integer part just switches grouping on. "#,##0.00" gives grouping, 1
    // minimum integer digit, 2 minimum and 2 maximum decimals.
    m_grouping = integer.contains(u',');
    m_minInteger = int(integer.count(u'0'));
    m_minDecimals = int(fraction.count(u'0'));
    m_maxDecimals = int(fraction.size());
}

void ValueFormat::compileDate(const QString& pattern) {
    m_kind = Kind::Date;
    struct Letter {
        QChar letter;
        int length;
        Token token;
    };
    // Entries for each letter run from longest to shortest, so the first entry no longer than the
    // run wins. A longer run is consumed in steps: "ddddd" gives DayNameLong then Day, while "yyy"
    // gives Year2 and then a lone 'y' with no entry, which is an unknown letter.
    static const Letter letters[] = {
        {u'd', 4, Token::DayNameLong}, {u'd', 3, Token::DayName},       {u'd', 2, Token::Day2},
        {u'd', 1, Token::Day},         {u'M', 4, Token::MonthNameLong}, {u'M', 3, Token::MonthName},
        {u'M', 2, Token::Month2},      {u'M', 1, Token::Month},         {u'y', 4, Token::Year4},
        {u'y', 2, Token::Year2},       {u'H', 2, Token::Hour2},         {u'H', 1, Token::Hour},
        {u'm', 2, Token::Minute2},     {u'm', 1, Token::Minute},        {u's', 2, Token::Second2},
        {u's', 1, Token::Second},
    };
    bool anyField = false;
    qsizetype at = 0;
    // Adjacent literal text joins the previous literal piece, so "dd-MM" compiles to three pieces,
    // not more.
    const auto addLiteral = [this](const QString& text) {
        if (!m_pieces.empty() && m_pieces.back().token == Token::Literal)
            m_pieces.back().literal += text;
        else
            m_pieces.push_back({Token::Literal, text});
    };
    while (at < pattern.size()) {
        const QChar c = pattern[at];
        if (c == u'\'') {
            const qsizetype close = pattern.indexOf(u'\'', at + 1);
            if (close < 0) {
                m_error =
                    QStringLiteral("datumpatroon \"%1\": ontbrekend sluitend aanhalingsteken").arg(pattern);
                return;
            }
            // Two quotes in a row ('') yield one quote; otherwise the text between the quotes is
            // taken as it is, with no letters interpreted.
            addLiteral(close == at + 1 ? QStringLiteral("'") : pattern.mid(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        qsizetype run = 1;
        while (at + run < pattern.size() && pattern[at + run] == c)
            ++run;
        const Letter* match = nullptr;
        for (const Letter& letter : letters)
            if (letter.letter == c && letter.length <= run) {
                match = &letter;
                break;
            }
        if (match) {
            m_pieces.push_back({match->token, {}});
            anyField = true;
            at += match->length;
        } else {
            // Letters outside the table are rejected so that misspelt fields are not printed as
            // text; other characters such as '-', ':' or a space become literals.
            if (c.isLetter()) {
                m_error =
                    QStringLiteral("datumpatroon \"%1\": onbekende letter '%2' (zet tekst tussen '...')")
                        .arg(pattern, c);
                return;
            }
            addLiteral(QString(c));
            ++at;
        }
    }
    // A pattern made only of literals, such as "--", compiles to no field and is reported as
    // neither a number nor a date pattern.
    if (!anyField)
        m_error = QStringLiteral("\"%1\" is geen getal- of datumpatroon").arg(pattern);
}

// The missing check comes first, so a NULL value prints empty whatever the kind. A number whose
// DecimalText is not a number goes to nonNumber: text prints as it is, a double throws.
QString ValueFormat::format(const QVariant& value, const FormatLocale& locale) const {
    if (isMissing(value))
        return {};
    switch (m_kind) {
    case Kind::Number: {
        const DecimalText number = DecimalText::fromValue(value);
        return number.kind() == DecimalText::Kind::NotANumber ? nonNumber(value)
                                                              : formatNumber(number, locale);
    }
    case Kind::Date:
        return formatDate(value, locale);
    case Kind::Plain:
        break;
    }
    return plain(value, locale);
}

// An invalid QDate or QDateTime counts as missing; any other type only when the QVariant is null.
bool ValueFormat::isMissing(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return value.isNull();
    }
}

// A text that is no number prints as it is; a double that is no number (0/0) is a fault, never a word.
QString ValueFormat::nonNumber(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        throw core::AppError(QStringLiteral("de waarde is geen getal (0/0?)"));
    return value.toString();
}

namespace {

// A year of four digits at least; a year before the common era (QDate has no year 0) with its minus sign.
void appendYear(QString& out, int year) {
    if (year < 0)
        out += u'-';
    const int whole = std::abs(year);
    // Below 10000 the year is padded to four digits: 42 gives "0042", -44 gives "-0044"; 12345
    // prints in full.
    if (whole < 10000) {
        const char16_t digits[4] = {char16_t(u'0' + whole / 1000), char16_t(u'0' + whole / 100 % 10),
                                    char16_t(u'0' + whole / 10 % 10), char16_t(u'0' + whole % 10)};
        out.append(QStringView(digits, 4));
    } else {
        out += QString::number(whole);
    }
}

// Writes only the last two digits: 7 gives "07", 2024 gives "24".
void appendTwo(QString& out, int n) {
    const char16_t digits[2] = {char16_t(u'0' + n / 10 % 10), char16_t(u'0' + n % 10)};
    out.append(QStringView(digits, 2));
}

} // namespace

// The group mark is passed only when the pattern had a comma; an empty QChar otherwise. The 32
// reserved characters cover the digits of most values.
QString ValueFormat::formatNumber(const DecimalText& number, const FormatLocale& locale) const {
    if (!number.isFinite())
        throw core::AppError(QStringLiteral("de waarde is oneindig groot (deling door nul?)"));
    QString out;
    out.reserve(m_prefix.size() + 32 + m_suffix.size());
    out += m_prefix;
    number.appendTo(out, m_minInteger, m_minDecimals, m_maxDecimals, m_grouping ? locale.group : QChar(),
                    locale.decimal);
    out += m_suffix;
    return out;
}

QString ValueFormat::formatDate(const QVariant& value, const FormatLocale& locale) const {
    const DateTimeText moment = DateTimeText::fromValue(value);
    // A value that does not read as a moment, such as free text in a date column, prints as its
    // own text.
    if (!moment.valid())
        return value.toString();
    int year = 0, month = 0, day = 0;
    moment.date.getDate(&year, &month, &day); // once: each of QDate's parts would convert the day again
    const QTime& time = moment.time;
    QString out;
    out.reserve(24);
    for (const Piece& piece : m_pieces) {
        switch (piece.token) {
        case Token::Literal:
            out += piece.literal;
            break;
        case Token::Day:
            out += QString::number(day);
            break;
        case Token::Day2:
            appendTwo(out, day);
            break;
        case Token::DayName:
            // dayOfWeek() is 1 for Monday, matching index 0 in the locale lists.
            out += locale.daysShort.at(moment.date.dayOfWeek() - 1);
            break;
        case Token::DayNameLong:
            out += locale.daysLong.at(moment.date.dayOfWeek() - 1);
            break;
        case Token::Month:
            out += QString::number(month);
            break;
        case Token::Month2:
            appendTwo(out, month);
            break;
        case Token::MonthName:
            out += locale.monthsShort.at(month - 1);
            break;
        case Token::MonthNameLong:
            out += locale.monthsLong.at(month - 1);
            break;
        case Token::Year2:
            // The sign is dropped for two-digit years: -44 prints "44".
            appendTwo(out, std::abs(year) % 100);
            break;
        case Token::Year4:
            appendYear(out, year);
            break;
        case Token::Hour:
            out += QString::number(time.hour());
            break;
        case Token::Hour2:
            appendTwo(out, time.hour());
            break;
        case Token::Minute:
            out += QString::number(time.minute());
            break;
        case Token::Minute2:
            appendTwo(out, time.minute());
            break;
        case Token::Second:
            out += QString::number(time.second());
            break;
        case Token::Second2:
            appendTwo(out, time.second());
            break;
        }
    }
    return out;
}

// Used for the Plain kind; each type gets a fixed default form.
QString ValueFormat::plain(const QVariant& value, const FormatLocale& locale) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const DecimalText number = DecimalText::fromValue(value);
        if (number.kind() == DecimalText::Kind::NotANumber)
            return nonNumber(value);
        // Compiled once on first use: at least 1 integer digit, no grouping, 0 to 9 decimals.
        static const ValueFormat shortest = compile(QStringLiteral("0.#########"));
        // Beyond nine decimals a double is measurement noise rather than a figure anyone reads.
        return shortest.formatNumber(number, locale);
    }
    case QMetaType::QDate: {
        // For example, 5 March 2024 prints as "05-03-2024"; a QDateTime adds " HH:mm" in 24-hour
        // form.
        static const ValueFormat date = compile(QStringLiteral("dd-MM-yyyy"));
        return date.formatDate(value, locale);
    }
    case QMetaType::QDateTime: {
        static const ValueFormat moment = compile(QStringLiteral("dd-MM-yyyy HH:mm"));
        return moment.formatDate(value, locale);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("ja") : QStringLiteral("nee");
    default:
        return value.toString();
    }
}

} // namespace zelvan::engine
