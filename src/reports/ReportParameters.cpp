#include "reports/ReportParameters.h"

#include "db/DataModel.h"
#include "engine/ReportDataset.h"

#include <QScopeGuard>

namespace zelvan::reports {

void ReportParameters::ReportDesignerDialog1BeforeOpenDataset(engine::ReportDataset& dataset) {
    if (!dataset.hasNamedParameters())
        return;
    const db::DataQuery& subscription = m_data.ADOTransparantie;
    if (!subscription.active() || subscription.recordCount() == 0)
        return;
    db::DataQuery& parameters = m_data.ADOParameters;
    parameters.close();
    parameters.open();
    const auto closeParameters = qScopeGuard([&parameters] { parameters.close(); });
    for (parameters.first(); !parameters.eof(); parameters.next()) {
        try {
            dataset.setParameterText(parameters.text(QStringLiteral("trp_param")),
                                     parameters.text(QStringLiteral("trp_waarde")));
        } catch (const std::exception&) {
            // A stored name that this query does not use is meant for another query of the layout.
        }
    }
}

} // namespace zelvan::reports
