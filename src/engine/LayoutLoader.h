#pragma once

#include "engine/Layout.h"

#include <optional>
#include <vector>

namespace zelvan::engine {

// Reads a layout file into its model. Malformed XML stops at the parser's first fault; everything else
// wrong (unknown elements and attributes, bad values, unknown references, undeclared parameters, bad
// patterns, scripts that do not compile) is collected, so the author sees every fault at once.
class LayoutLoader {
public:
    // The layout, or nothing when the file is missing, unreadable or has any fault.
    std::optional<Layout> load(const QString& fileName);
    const std::vector<LayoutFault>& faults() const { return m_faults; }
    // Every fault on its own line as "FILE:LINE:COLUMN: message".
    QString faultText() const;

private:
    QString m_fileName;
    std::vector<LayoutFault> m_faults;
};

} // namespace zelvan::engine
