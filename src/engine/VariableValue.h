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
    void addToSum(const QVariant& value);
    double sum() const { return m_sum + m_compensation; }

    Variable::Function m_function;
    qlonglong m_count = 0;
    // Whole numbers are summed exactly while they fit; other numbers with a compensated (Neumaier) sum, so
    // a million amounts add up to the total of their printed values rather than drift in the last digit.
    bool m_whole = true;
    qlonglong m_wholeSum = 0;
    double m_sum = 0;
    double m_compensation = 0;
    QVariant m_extreme;
};

} // namespace zelvan::engine
