/*
 * Opens the report database, exports one layout to PDF, closes the connection again on every path,
 * and shows any failure in an information box.
 */
#include "reports/InvoiceExport.h"

#include "core/AppError.h"
#include "core/Dialogs.h"
#include "db/ReportConnection.h"
#include "engine/ReportEngine.h"

namespace zelvan::reports {

bool InvoiceExport::writePdf(const QString& layoutFile, const QString& pdfFile) {
    bool succeeded = true;
    QString failure;
    try {
        m_database.open();
        m_engine.ExportLayout(layoutFile, engine::PdfExportFilter(pdfFile), m_database.database());
    } catch (const std::exception& error) {
        succeeded = false;
        failure = core::errorMessage(error);
    }
    // Also reached after a failed open; connected guards the close.
    if (m_database.connected())
        m_database.close();
    if (!succeeded)
        m_dialogs.showInformation(failure);
    return succeeded;
}

} // namespace zelvan::reports
