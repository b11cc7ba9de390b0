#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace zelvan::db {
class DataQuery;
} // namespace zelvan::db

namespace zelvan::reports {

// The stored parameter values of a subscription's layout (TransparantieParams), in the order the
// database returns them: the engine gives each to every query of the layout that has a parameter of that
// name, in any case, and of two rows with one name the later wins. A database failure is raised.
QList<QPair<QString, QString>> readReportParameters(db::DataQuery& ADOParameters, int subscriptionId);

} // namespace zelvan::reports
