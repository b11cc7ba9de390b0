#include "engine/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zelvan::engine {

// The text of a number in a buffer of the caller's, without allocating: formatting runs for every row.
struct NumberText {
    char buffer[64];
    char* end = buffer;
};

namespace {

// Beyond this a text's exponent is not a number anyone prints; it would only make huge digit strings.
constexpr int maxExponent = 400;

// Every decimal of up to 15 significant digits survives the trip through a double; digits past that in a
// double are the noise of binary arithmetic (1214.5 * 1.21 is 1469.5449999999998), not part of a figure.
constexpr int significantDigits = 15;

NumberText scientific(double value) {
    NumberText text;
    text.end = std::to_chars(text.buffer, text.buffer + sizeof text.buffer, value,
                             std::chars_format::scientific, significantDigits - 1)
                   .ptr;
    return text;
}

NumberText shortest(double value) {
    NumberText text;
    text.end = std::to_chars(text.buffer, text.buffer + sizeof text.buffer, value).ptr;
    return text;
}

// The digits of a number's text from its first nonzero digit to its exponent (trailing zeros count too).
int significantDigitsOf(const NumberText& text) {
    int count = 0;
    for (const char* at = text.buffer; at != text.end && *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9' && (count > 0 || *at != '0'))
            ++count;
    return count;
}

NumberText scientific(float value) {
    NumberText text;
    text.end =
        std::to_chars(text.buffer, text.buffer + sizeof text.buffer, value, std::chars_format::scientific)
            .ptr;
    return text;
}

template <typename Integer> NumberText integerText(Integer value) {
    NumberText text;
    text.end = std::to_chars(text.buffer, text.buffer + sizeof text.buffer, value).ptr;
    return text;
}

} // namespace

DecimalText DecimalText::fromValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return fromText(integerText(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return fromText(integerText(value.toULongLong()));
    case QMetaType::Bool:
        return fromText(integerText(value.toBool() ? 1 : 0));
    case QMetaType::Float:
        return std::isfinite(value.toFloat()) ? fromText(scientific(value.toFloat()))
                                              : fromDouble(double(value.toFloat()));
    case QMetaType::Double:
        return fromDouble(value.toDouble());
    case QMetaType::QString:
        return fromText(QStringView(*static_cast<const QString*>(value.constData())));
    default:
        return {};
    }
}

DecimalText DecimalText::fromDouble(double value) {
    if (std::isnan(value))
        return {};
    if (std::isinf(value)) {
        DecimalText infinite;
        infinite.m_kind = Kind::Infinite;
        infinite.m_negative = value < 0;
        return infinite;
    }
    // The shortest text that reads back as the double is much cheaper to find. When it has at most 15
    // significant digits it is the 15-digit rounding itself: a double's spacing is below a quarter of the
    // spacing of 15-digit decimals, so no other 15-digit decimal lies as near (this fails only for the
    // subnormal numbers, whose spacing is coarse).
    if (std::fpclassify(value) == FP_NORMAL) {
        const NumberText text = shortest(value);
        if (significantDigitsOf(text) <= significantDigits)
            return fromText(text);
    }
    return fromText(scientific(value));
}

DecimalText DecimalText::fromText(const NumberText& text) {
    return parse(QLatin1StringView(text.buffer, text.end - text.buffer));
}

DecimalText DecimalText::fromText(QStringView text) {
    return parse(text.trimmed());
}

// The exponent after the e: [+-] and at most four digits read by hand (every double's text is so), anything
// else as Qt reads an integer.
template <typename Text> int DecimalText::exponentOf(Text text, bool& ok) {
    const auto unit = [&text](qsizetype at) { return QChar(text[at]).unicode(); };
    const bool negative = !text.isEmpty() && unit(0) == u'-';
    const qsizetype first = !text.isEmpty() && (unit(0) == u'-' || unit(0) == u'+') ? 1 : 0;
    if (text.size() > first && text.size() - first <= 4) {
        int value = 0;
        qsizetype at = first;
        for (; at < text.size() && unit(at) >= u'0' && unit(at) <= u'9'; ++at)
            value = value * 10 + (unit(at) - u'0');
        if (at == text.size()) {
            ok = true;
            return negative ? -value : value;
        }
    }
    return text.toInt(&ok);
}

// [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point.
template <typename Text> DecimalText DecimalText::parse(Text text) {
    DecimalText number;
    const auto unit = [&text](qsizetype at) { return QChar(text[at]).unicode(); };
    qsizetype at = 0;
    if (at < text.size() && (unit(at) == u'-' || unit(at) == u'+'))
        number.m_negative = unit(at++) == u'-';
    bool seenPoint = false, anyDigit = false;
    for (; at < text.size(); ++at) {
        const char16_t c = unit(at);
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (number.m_digits.empty() && c == u'0') {
                number.m_point -= seenPoint ? 1 : 0;
                continue;
            }
            number.m_digits += char(c);
            number.m_point += seenPoint ? 0 : 1;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return {};
    if (at < text.size() && (unit(at) == u'e' || unit(at) == u'E')) {
        bool ok = false;
        const int exponent = exponentOf(text.mid(at + 1), ok);
        if (!ok || std::abs(exponent) > maxExponent)
            return {};
        number.m_point += exponent;
        at = text.size();
    }
    if (at != text.size())
        return {};
    while (!number.m_digits.empty() && number.m_digits.back() == '0')
        number.m_digits.pop_back();
    if (number.m_digits.empty())
        number.m_point = 0;
    number.m_kind = Kind::Finite;
    return number;
}

void DecimalText::roundTo(int decimals) {
    if (int(m_digits.size()) - m_point <= decimals)
        return;
    const int cut = m_point + decimals;
    if (cut < 0) {
        m_digits.clear();
        m_point = 0;
        return;
    }
    const bool up = m_digits[size_t(cut)] >= '5';
    m_digits.resize(size_t(cut));
    size_t i = m_digits.size();
    for (; up && i > 0; --i) {
        if (m_digits[i - 1] != '9') {
            ++m_digits[i - 1];
            break;
        }
        m_digits[i - 1] = '0';
    }
    if (up && i == 0) {
        m_digits.insert(m_digits.begin(), '1');
        ++m_point;
    }
    while (!m_digits.empty() && m_digits.back() == '0')
        m_digits.pop_back();
    if (m_digits.empty())
        m_point = 0;
}

// Called for every number of every row: the text is written straight into the result, with no
// intermediate strings.
void DecimalText::appendTo(QString& out, int minInteger, int minDecimals, int maxDecimals, QChar group,
                           QChar decimalMark) const {
    DecimalText rounded = *this;
    rounded.roundTo(maxDecimals);
    const std::string& digits = rounded.m_digits;
    const int count = int(digits.size());
    const int point = rounded.m_point;
    // The integer part: the digits before the point, zeros past the last digit, leading zeros up to
    // minInteger. The fraction: zeros before the first digit, the digits after the point, trailing zeros
    // up to minDecimals.
    const int integerDigits = std::max({point, minInteger, 1});
    const int leadingZeros = integerDigits - std::max(point, 0);
    const int fractionZeros = point < 0 ? -point : 0;
    const int fractionDigits = count - std::clamp(point, 0, count);
    const int fraction = std::max(fractionZeros + fractionDigits, minDecimals);
    const bool negative = rounded.m_negative && !digits.empty();
    const int groups = group.isNull() ? 0 : (integerDigits - 1) / 3;
    const qsizetype start = out.size();
    out.resize(start + (negative ? 1 : 0) + integerDigits + groups + (fraction > 0 ? fraction + 1 : 0));
    QChar* at = out.data() + start;
    if (negative)
        *at++ = u'-';
    for (int i = 0; i < integerDigits; ++i) {
        if (groups > 0 && i > 0 && (integerDigits - i) % 3 == 0)
            *at++ = group;
        const int digit = i - leadingZeros; // into digits
        *at++ = QLatin1Char(digit >= 0 && digit < count ? digits[size_t(digit)] : '0');
    }
    if (fraction == 0)
        return;
    *at++ = decimalMark;
    for (int i = 0; i < fraction; ++i) {
        const int digit = point + i;
        *at++ = QLatin1Char(digit >= 0 && digit < count ? digits[size_t(digit)] : '0');
    }
}

} // namespace zelvan::engine
