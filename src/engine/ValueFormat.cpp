#include "engine/ValueFormat.h"

#include "engine/DateTimeText.h"

#include <cmath>

namespace zelvan::engine {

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
    qsizetype first = 0;
    while (first < pattern.size() && !QStringView(u"0#,.").contains(pattern[first]))
        ++first;
    qsizetype last = pattern.size() - 1;
    while (last > first && !QStringView(u"0#").contains(pattern[last]))
        --last;
    // Text around the digits may be quoted ('%' or 'nr.'), '' being a quote itself.
    const auto literal = [](QString text) {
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
    if (!anyField)
        m_error = QStringLiteral("\"%1\" is geen getal- of datumpatroon").arg(pattern);
}

QString ValueFormat::format(const QVariant& value, const FormatLocale& locale) const {
    if (value.isNull())
        return {};
    switch (m_kind) {
    case Kind::Number: {
        bool ok = false;
        const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                   : value.toDouble(&ok);
        return ok ? formatNumber(number, locale) : value.toString();
    }
    case Kind::Date:
        return formatDate(value, locale);
    case Kind::Plain:
        break;
    }
    return plain(value, locale);
}

namespace {

// Appends n (>= 0) with at least minDigits digits, grouped by three with `group` when it is not null.
void appendInteger(QString& out, unsigned long long n, int minDigits, QChar group) {
    char16_t buffer[40];
    int length = 0;
    int digitCount = 0;
    do {
        if (!group.isNull() && digitCount > 0 && digitCount % 3 == 0)
            buffer[length++] = group.unicode();
        buffer[length++] = char16_t(u'0' + n % 10);
        n /= 10;
        ++digitCount;
    } while ((n > 0 || digitCount < minDigits) && length < 38);
    for (int i = length - 1; i >= 0; --i)
        out += QChar(buffer[i]);
}

void appendTwo(QString& out, int n) {
    out += QChar(u'0' + n / 10 % 10);
    out += QChar(u'0' + n % 10);
}

} // namespace

QString ValueFormat::formatNumber(double value, const FormatLocale& locale) const {
    static const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scale = powers[m_maxDecimals];
    // Beyond this the digits no longer fit the integer the value is rounded in.
    if (!std::isfinite(value) || std::fabs(value) * scale >= 1e18)
        return QString::number(value, 'f', m_maxDecimals);
    // Half away from zero, after removing the binary noise of a value such as 1.005.
    const double scaled = std::round(std::fabs(value) * scale * (1 + 1e-12));
    auto units = static_cast<unsigned long long>(scaled);
    const auto divisor = static_cast<unsigned long long>(scale);
    const unsigned long long integer = units / divisor;
    unsigned long long fraction = units % divisor;
    int decimals = m_maxDecimals;
    while (decimals > m_minDecimals && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    QString out;
    out.reserve(m_prefix.size() + m_suffix.size() + 24);
    out += m_prefix;
    if (value < 0 && units != 0)
        out += u'-';
    appendInteger(out, integer, m_minInteger, m_grouping ? locale.group : QChar());
    if (decimals > 0) {
        out += locale.decimal;
        appendInteger(out, fraction, decimals, QChar());
    }
    out += m_suffix;
    return out;
}

QString ValueFormat::formatDate(const QVariant& value, const FormatLocale& locale) const {
    const DateTimeText moment = DateTimeText::fromValue(value);
    if (!moment.valid())
        return value.toString();
    const QDate& date = moment.date;
    const QTime& time = moment.time;
    QString out;
    out.reserve(24);
    for (const Piece& piece : m_pieces) {
        switch (piece.token) {
        case Token::Literal:
            out += piece.literal;
            break;
        case Token::Day:
            out += QString::number(date.day());
            break;
        case Token::Day2:
            appendTwo(out, date.day());
            break;
        case Token::DayName:
            out += locale.daysShort.at(date.dayOfWeek() - 1);
            break;
        case Token::DayNameLong:
            out += locale.daysLong.at(date.dayOfWeek() - 1);
            break;
        case Token::Month:
            out += QString::number(date.month());
            break;
        case Token::Month2:
            appendTwo(out, date.month());
            break;
        case Token::MonthName:
            out += locale.monthsShort.at(date.month() - 1);
            break;
        case Token::MonthNameLong:
            out += locale.monthsLong.at(date.month() - 1);
            break;
        case Token::Year2:
            appendTwo(out, date.year() % 100);
            break;
        case Token::Year4:
            appendInteger(out, static_cast<unsigned long long>(date.year()), 4, QChar());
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

QString ValueFormat::plain(const QVariant& value, const FormatLocale& locale) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QString text = QString::number(value.toDouble(), 'g', 15);
        return text.replace(u'.', locale.decimal);
    }
    case QMetaType::QDate: {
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
