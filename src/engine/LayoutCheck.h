#pragma once

#include "engine/Layout.h"

#include <QHash>
#include <QSqlDatabase>
#include <vector>

namespace zelvan::engine {

// Checks a loaded layout against a database without writing anything: every query is prepared and run
// with its parameters (given texts, else the defaults; a detail's master fields as NULL), and every
// column the layout reads is looked up in the result.
class LayoutCheck {
public:
    static std::vector<LayoutFault> againstDatabase(const Layout& layout, const QSqlDatabase& database,
                                                    const QHash<QString, QString>& parameters);
};

} // namespace zelvan::engine
