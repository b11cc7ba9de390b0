#include "engine/DecimalText.h"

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
    return fromText(scientific(value));
}

DecimalText DecimalText::fromText(const NumberText& text) {
    return parse(QLatin1StringView(text.buffer, text.end - text.buffer));
}

DecimalText DecimalText::fromText(QStringView text) {
    return parse(text.trimmed());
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
        const int exponent = text.mid(at + 1).toInt(&ok);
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

QString DecimalText::format(int minInteger, int minDecimals, int maxDecimals, QChar group,
                            QChar decimalMark) const {
    DecimalText rounded = *this;
    rounded.roundTo(maxDecimals);
    const std::string& digits = rounded.m_digits;
    const int count = int(digits.size());
    const int point = rounded.m_point;
    std::string integer = point > 0 ? digits.substr(0, size_t(std::min(point, count))) : std::string();
    integer.append(size_t(std::max(0, point - count)), '0');
    if (int(integer.size()) < std::max(minInteger, 1))
        integer.insert(0, size_t(std::max(minInteger, 1)) - integer.size(), '0');
    std::string fraction =
        point < 0 ? std::string(size_t(-point), '0') + digits : digits.substr(size_t(std::min(point, count)));
    if (int(fraction.size()) < minDecimals)
        fraction.append(size_t(minDecimals) - fraction.size(), '0');

    QString out;
    out.reserve(qsizetype(integer.size() * 4 / 3 + fraction.size() + 2));
    if (rounded.m_negative && !digits.empty())
        out += u'-';
    for (size_t i = 0; i < integer.size(); ++i) {
        const size_t left = integer.size() - i;
        if (!group.isNull() && i > 0 && left % 3 == 0)
            out += group;
        out += QLatin1Char(integer[i]);
    }
    if (!fraction.empty()) {
        out += decimalMark;
        out += QLatin1String(fraction.data(), qsizetype(fraction.size()));
    }
    return out;
}

} // namespace zelvan::engine
