#pragma once

#include "engine/Layout.h"

#include <QHash>
#include <QSqlDatabase>
#include <vector>

namespace zelvan::engine {

// Checks a loaded layout against a database and changes nothing: every query is prepared and run with
// its parameters (given texts, else the defaults; a detail's master fields as NULL) inside a transaction
// that is rolled back, and every column the layout reads is looked up in the result. A statement that
// gives no rows (an UPDATE, a DELETE ...) is a fault. Open the connection read-only where the driver
// allows it; the transaction is the guard where it does not.
class LayoutCheck {
public:
    static std::vector<LayoutFault> againstDatabase(const Layout& layout, const QSqlDatabase& database,
                                                    const QHash<QString, QString>& parameters);
};

} // namespace zelvan::engine
