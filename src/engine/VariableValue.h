#pragma once

#include "engine/Layout.h"

#include <QVariant>

namespace zelvan::engine {

// The running value of one variable between its resets.
class VariableValue {
public:
    explicit VariableValue(Variable::Function function) : m_function(function) {}

    void reset();
    // A NULL value is skipped; count without an expression is given a row marker.
    void add(const QVariant& value);
    QVariant result() const;

private:
    Variable::Function m_function;
    qlonglong m_count = 0;
    double m_sum = 0;
    QVariant m_extreme;
};

} // namespace zelvan::engine
