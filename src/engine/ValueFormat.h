#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace zelvan::engine {

class DecimalText;

// The marks and names of a layout's locale, looked up once per layout rather than per value.
struct FormatLocale {
    explicit FormatLocale(const QLocale& locale = QLocale(QLocale::Dutch, QLocale::Netherlands));
    QChar decimal;
    QChar group;
    QStringList monthsShort, monthsLong, daysShort, daysLong; // 1-based in use: index 0 is January/Monday
};

// A number or date pattern of a layout, compiled once and applied natively to every value: no QLocale or
// QDateTime parsing per row. A pattern with digit placeholders (0 #) is a number pattern, otherwise a date
// pattern. Without a pattern, values print in the locale's plain form.
class ValueFormat {
public:
    ValueFormat() = default;
    // Empty error() when the pattern is valid.
    static ValueFormat compile(const QString& pattern);
    const QString& error() const { return m_error; }
    bool isEmpty() const { return m_kind == Kind::Plain; }

    // A NULL value, and a date that is not valid, print as nothing: the caller shows its null text. A value
    // that is not a finite number (a/0, 0/0) throws AppError.
    QString format(const QVariant& value, const FormatLocale& locale) const;
    static bool isMissing(const QVariant& value);

private:
    enum class Kind { Plain, Number, Date };
    enum class Token {
        Literal,
        Day,
        Day2,
        DayName,
        DayNameLong,
        Month,
        Month2,
        MonthName,
        MonthNameLong,
        Year2,
        Year4,
        Hour,
        Hour2,
        Minute,
        Minute2,
        Second,
        Second2
    };
    struct Piece {
        Token token;
        QString literal;
    };

    void compileNumber(const QString& pattern);
    void compileDate(const QString& pattern);
    QString formatNumber(const DecimalText& number, const FormatLocale& locale) const;
    static QString nonNumber(const QVariant& value);
    QString formatDate(const QVariant& value, const FormatLocale& locale) const;
    static QString plain(const QVariant& value, const FormatLocale& locale);

    Kind m_kind = Kind::Plain;
    QString m_error;
    // Number patterns
    QString m_prefix, m_suffix;
    int m_minInteger = 1;
    int m_minDecimals = 0;
    int m_maxDecimals = 0;
    bool m_grouping = false;
    // Date patterns
    std::vector<Piece> m_pieces;
};

} // namespace zelvan::engine
