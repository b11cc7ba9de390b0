#pragma once

#include <QChar>
#include <QString>
#include <QVariant>
#include <string>

namespace zelvan::engine {

// A number as the exact decimal digits it stands for: an integer digit for digit, a double as the decimal of
// 15 significant digits it holds (every such decimal reads back as the same double), a database's decimal
// text as written. Rounding and grouping work on these digits, so a pattern holds at every magnitude and no
// binary noise shows.
class DecimalText {
public:
    enum class Kind { NotANumber, Finite, Infinite };

    // Integers, doubles and text such as " -12.3400 " or "1e3"; anything else is not a number.
    static DecimalText fromValue(const QVariant& value);

    Kind kind() const { return m_kind; }
    bool isFinite() const { return m_kind == Kind::Finite; }

    // Rounded half away from zero to maxDecimals, trailing zeros dropped down to minDecimals, at least
    // minInteger integer digits, grouped by three with `group` unless it is null. No minus sign when every
    // printed digit is zero.
    void appendTo(QString& out, int minInteger, int minDecimals, int maxDecimals, QChar group,
                  QChar decimalMark) const;

private:
    static DecimalText fromDouble(double value);
    static DecimalText fromText(QStringView text);
    static DecimalText fromText(const struct NumberText& text);
    template <typename Text> static DecimalText parse(Text text);
    template <typename Text> static int exponentOf(Text text, bool& ok);
    void roundTo(int decimals);

    Kind m_kind = Kind::NotANumber;
    bool m_negative = false;
    std::string m_digits; // without leading zeros; empty for zero
    int m_point = 0;      // digits before the decimal point; may exceed the digits (trailing zeros)
};

} // namespace zelvan::engine
