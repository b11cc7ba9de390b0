#include "engine/VariableValue.h"

#include <QDateTime>

namespace zelvan::engine {

namespace {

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
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate)
        return a.toDateTime() < b.toDateTime();
    return a.toString() < b.toString();
}

} // namespace

void VariableValue::reset() {
    m_count = 0;
    m_sum = 0;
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
        m_sum +=
            value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble() : value.toDouble();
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

QVariant VariableValue::result() const {
    switch (m_function) {
    case Variable::Function::Count:
        return m_count;
    case Variable::Function::Sum:
        return m_sum;
    case Variable::Function::Average:
        return m_count > 0 ? QVariant(m_sum / double(m_count)) : QVariant();
    case Variable::Function::Minimum:
    case Variable::Function::Maximum:
        return m_extreme;
    }
    return {};
}

} // namespace zelvan::engine
