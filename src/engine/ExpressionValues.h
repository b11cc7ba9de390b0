#pragma once

#include "engine/Layout.h"

#include <QVariant>

namespace zelvan::engine {

// Where the painter gets the value of an expression while the report runs.
class ExpressionValues {
public:
    virtual ~ExpressionValues() = default;
    virtual QVariant value(const Expression& expression) = 0;
};

} // namespace zelvan::engine
