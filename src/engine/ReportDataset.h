#pragma once

#include <QString>

namespace zelvan::engine {

// A dataset of a layout as the engine hands it to BeforeOpenDataset, just before it opens.
class ReportDataset {
public:
    virtual ~ReportDataset() = default;
    virtual QString name() const = 0;
    // True for an SQL query that declares at least one named parameter (:name).
    virtual bool hasNamedParameters() const = 0;
    // Gives the parameter whose name equals name, without regard to case, a value as text; the engine
    // converts it to the parameter's declared type when the query runs, and a text that does not convert
    // is an error naming the parameter, the value and the type. Throws AppError when the query has no
    // such parameter.
    virtual void setParameterText(const QString& name, const QString& value) = 0;
};

} // namespace zelvan::engine
