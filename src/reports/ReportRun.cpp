/*
 * Exports a subscription's layout to a PDF over the report connection and composes the covering
 * letter for it. exportPdf opens the connection for a single export and closes it on every exit. A
 * failed load and a raised error are both logged, but only the raised error shows a box. pdfPath
 * decides the file that both the export and the later delivery use.
 */
#include "reports/ReportRun.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/Dialogs.h"
#include "db/DataModel.h"
#include "db/ReportConnection.h"
#include "db/StoredLetter.h"
#include "engine/ReportEngine.h"
#include "mail/CoveringLetter.h"
#include "reports/Subscription.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace zelvan::reports {

using core::errorMessage;
using db::readStoredLetter;
using db::ReportConnection;
using engine::PdfExportFilter;
using mail::CompanySettings;
using mail::CoveringLetter;
using mail::ReportMail;

ReportRun::ReportRun(Parts parts) : m_parts(std::move(parts)) {}

QString ReportRun::pdfPath(const QString& programFolder, const QString& tra_locatie_pdf,
                           const QString& layoutFile) {
    // Example: an empty tra_locatie_pdf and layout "L:/Opmaak/Omzet.v2.rpt" give programFolder +
    // "Export/ZEL_VODO_Omzet.v2.pdf", since completeBaseName keeps everything but the last suffix.
    if (!tra_locatie_pdf.isEmpty())
        return tra_locatie_pdf;
    return programFolder + QStringLiteral("Export/ZEL_VODO_") + QFileInfo(layoutFile).completeBaseName() +
           QStringLiteral(".pdf");
}

ReportRun::Export ReportRun::exportPdf(const Subscription& subscription, const QString& pdf) {
    ReportConnection& database = m_parts.reportConnection;
    // Closed on every return, after success or an exception, but only if the connection is open.
    const auto closeDatabase = qScopeGuard([&database] {
        if (database.connected())
            database.close();
    });
    Export result;
    try {
        database.open();
        // A false return means the layout did not load; a raised error is reported as Failed
        // instead.
        if (m_parts.reportEngine.ExportLayout(subscription.layout, PdfExportFilter(pdf), database.database(),
                                              subscription.parameters))
            return {Made::Yes, {}};
        // Newlines become "; " so the reason stays on one log line.
        QString reason = m_parts.reportEngine.loadFailure().trimmed();
        reason.replace(QLatin1Char('\n'), QStringLiteral("; "));
        result = {Made::LayoutNotLoaded, QStringLiteral("de opmaak is niet geladen: ") + reason};
        logNotMade(subscription, result.reason);
    } catch (const std::exception& error) {
        result = {Made::Failed, errorMessage(error)};
        logNotMade(subscription, result.reason);
        // Nobody may be at the screen: the box waits for its reader, the other reports do not.
        m_parts.dialogs.showInformationWithoutWaiting(result.reason);
    }
    return result;
}

void ReportRun::logNotMade(const Subscription& subscription, const QString& reason) {
    m_parts.log.AddLogLine(
        QStringLiteral(" - Rapport niet gemaakt: abonnement %1 \"%2\", opmaak %3: %4")
            .arg(QString::number(subscription.id), subscription.description, subscription.layout, reason));
    QCoreApplication::processEvents();
}

ReportMail ReportRun::compose(const Subscription& subscription, const CompanySettings& company,
                              const QString& pdf, const QString& version) {
    const std::optional<QString> storedLetter =
        readStoredLetter(m_parts.data.ADOEmail, subscription.templateId);
    return CoveringLetter(m_parts.clock, version).compose(subscription.forMail(), company, pdf, storedLetter);
}

} // namespace zelvan::reports
