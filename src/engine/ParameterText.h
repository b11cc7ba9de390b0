#pragma once

#include "engine/Layout.h"

#include <QSqlDatabase>
#include <QVariant>

namespace zelvan::engine {

// Turns a parameter's value, given as text, into the value bound to the query. The accepted texts are
// documented in docs/layout-format.md; a text that does not convert throws AppError naming the parameter,
// the value and the type.
class ParameterText {
public:
    static QVariant convert(const Parameter& parameter, const QString& text);
    // SQLite keeps dates as text: bound as text they compare correctly with the stored values.
    static QVariant forDriver(const QVariant& value, const QSqlDatabase& database);
    static QString typeName(Parameter::Type type);
};

} // namespace zelvan::engine
