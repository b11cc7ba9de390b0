#pragma once

#include <QList>
#include <QPair>
#include <QString>

class DataQuery;

// The stored parameter values of a subscription's layout (TransparantieParams), in the order the
// database returns them: the engine gives each to every query of the layout that has a parameter of that
// name, in any case, and of two rows with one name the later wins. A database failure is raised.
QList<QPair<QString, QString>> readReportParameters(DataQuery& ADOParameters, int subscriptionId);
