/*
 * Reads a subscription's stored layout parameters. The query is closed, given tra_id and reopened;
 * each row's trp_param and trp_waarde are collected in order; and a scope guard closes the query
 * on every exit.
 */
#include "reports/ReportParameters.h"

#include "db/DataQuery.h"

#include <QScopeGuard>

namespace zelvan::reports {

using db::DataQuery;

QList<QPair<QString, QString>> readReportParameters(DataQuery& ADOParameters, int subscriptionId) {
    ADOParameters.close();
    ADOParameters.setParameter(QStringLiteral("tra_id"), subscriptionId);
    ADOParameters.open();
    const auto close = qScopeGuard([&ADOParameters] { ADOParameters.close(); });
    QList<QPair<QString, QString>> values;
    for (ADOParameters.first(); !ADOParameters.eof(); ADOParameters.next())
        values.append({ADOParameters.text(QStringLiteral("trp_param")),
                       ADOParameters.text(QStringLiteral("trp_waarde"))});
    return values;
}

} // namespace zelvan::reports
