/*
 * Keeps the running aggregate of one variable (count, sum, average, minimum or maximum) between
 * resets. add skips NULL values, counts every other value and feeds it to the chosen function;
 * result reads the state at any moment. Sums stay an exact integer while every value is whole and
 * the total fits, then continue as a compensated double sum.
 */
#include "engine/VariableValue.h"

#include <QDateTime>
#include <cmath>

namespace zelvan::engine {

namespace {

// Bool counts as whole, adding 0 or 1; ULongLong does not, so it goes the double path.
bool isWhole(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Numbers by value, everything else (text, dates as text) as text: "yyyy-MM-dd" sorts by date.
bool less(const QVariant& a, const QVariant& b) {
    if (isNumber(a) && isNumber(b))
        return a.toDouble() < b.toDouble();
    // When the first value is a date, both compare as QDateTime; mixed number and text pairs fall
    // through to text comparison.
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate)
        return a.toDateTime() < b.toDateTime();
    return a.toString() < b.toString();
}

} // namespace

// The function is kept; a null m_extreme lets the next value become the extreme.
void VariableValue::reset() {
    m_count = 0;
    m_whole = true;
    m_wholeSum = 0;
    m_sum = m_compensation = 0;
    m_extreme = QVariant();
}

void VariableValue::add(const QVariant& value) {
    if (value.isNull())
        return;
    ++m_count;
    switch (m_function) {
    case Variable::Function::Count:
        break;
    case Variable::Function::Sum:
    case Variable::Function::Average:
        addToSum(value);
        break;
    case Variable::Function::Minimum:
        if (m_extreme.isNull() || less(value, m_extreme))
            m_extreme = value;
        break;
    case Variable::Function::Maximum:
        if (m_extreme.isNull() || less(m_extreme, value))
            m_extreme = value;
        break;
    }
}

void VariableValue::addToSum(const QVariant& value) {
    qlonglong wholeSum = 0;
    // Stays on the exact path only while every value is whole and the addition does not overflow;
    // adding 1 to the largest qlonglong switches to doubles.
    if (m_whole && isWhole(value) && !__builtin_add_overflow(m_wholeSum, value.toLongLong(), &wholeSum)) {
        m_wholeSum = wholeSum;
        return;
    }
    // The switch is one way: the exact total so far is carried into the double sum.
    if (m_whole) {
        m_whole = false;
        m_sum = double(m_wholeSum);
    }
    // Text is trimmed and parsed; text that does not parse adds 0.
    const double number =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble() : value.toDouble();
    const double total = m_sum + number;
    // Neumaier step: the part of the smaller addend lost to rounding goes into m_compensation.
    // With m_sum 1e16 and number 1, total stays 1e16 and compensation gains 1. Skipped when the
    // total overflows, so compensation stays finite.
    if (std::isfinite(total))
        m_compensation +=
            std::fabs(m_sum) >= std::fabs(number) ? (m_sum - total) + number : (number - total) + m_sum;
    m_sum = total;
}

// Count returns the number of non-NULL values; Sum stays a qlonglong while exact; Average and the
// extremes are null when nothing was added.
QVariant VariableValue::result() const {
    switch (m_function) {
    case Variable::Function::Count:
        return m_count;
    case Variable::Function::Sum:
        return m_whole ? QVariant(m_wholeSum) : QVariant(sum());
    case Variable::Function::Average:
        if (m_count == 0)
            return {};
        return (m_whole ? double(m_wholeSum) : sum()) / double(m_count);
    case Variable::Function::Minimum:
    case Variable::Function::Maximum:
        return m_extreme;
    }
    return {};
}

} // namespace zelvan::engine
