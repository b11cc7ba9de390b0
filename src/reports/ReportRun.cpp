#include "reports/ReportRun.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/AsciiLetters.h"
#include "core/Dialogs.h"
#include "db/DataModel.h"
#include "db/ReportConnection.h"
#include "engine/ReportEngine.h"
#include "mail/CoveringLetter.h"
#include "mail/SmtpTransmission.h"
#include "mail/StoredLetter.h"
#include "reports/SchedulerState.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace zelvan::reports {

ReportRun::ReportRun(Parts parts) : m_parts(std::move(parts)) {}

QString ReportRun::pdfPath(const QString& programFolder, const QString& tra_locatie_pdf,
                           const QString& layoutFile) {
    if (!tra_locatie_pdf.isEmpty())
        return tra_locatie_pdf;
    return programFolder + QStringLiteral("Export/ZEL_VODO_") + QFileInfo(layoutFile).completeBaseName() +
           QStringLiteral(".pdf");
}

bool ReportRun::TransparantieRapport(const QString& layoutFile, int subscriptionId) {
    db::DataQuery& row = m_parts.data.ADOTransparantie;
    const auto closeRow = qScopeGuard([&row] { row.close(); });
    loadSubscription(subscriptionId);
    const QString pdf =
        pdfPath(m_parts.programFolder, row.text(QStringLiteral("tra_locatie_pdf")), layoutFile);
    // Only a PDF this run wrote is mailed: one left at the path by an earlier run is not this report.
    if (!exportStage(layoutFile, pdf) || !QFileInfo(pdf).isFile())
        return false;
    return mailStage(pdf);
}

void ReportRun::loadSubscription(int subscriptionId) {
    db::DataQuery& row = m_parts.data.ADOTransparantie;
    row.close();
    row.setParameter(QStringLiteral("Basis"), subscriptionId);
    row.open();
    if (row.recordCount() == 0)
        throw core::SilentAbort();
}

bool ReportRun::exportStage(const QString& layoutFile, const QString& pdf) {
    db::ReportConnection& database = m_parts.RapportDatabase;
    const auto closeDatabase = qScopeGuard([&database] {
        if (database.connected())
            database.close();
    });
    try {
        database.open();
        const engine::PdfExportFilter filter(pdf);
        if (m_parts.ReportDesignerDialog1.ExportLayout(layoutFile, filter, database.database()))
            return true;
        QString reason = m_parts.ReportDesignerDialog1.loadFailure().trimmed();
        reason.replace(QLatin1Char('\n'), QStringLiteral("; "));
        logNotMade(layoutFile, QStringLiteral("de opmaak is niet geladen: ") + reason);
    } catch (const std::exception& error) {
        const QString message = core::errorMessage(error);
        logNotMade(layoutFile, message);
        // Nobody may be at the screen: the box waits for its reader, the other reports do not.
        m_parts.dialogs.showInformationWithoutWaiting(message);
    }
    return false;
}

void ReportRun::logNotMade(const QString& layoutFile, const QString& reason) {
    const db::DataQuery& row = m_parts.data.ADOTransparantie;
    m_parts.log.AddLogLine(QStringLiteral(" - Rapport niet gemaakt: abonnement %1 \"%2\", opmaak %3: %4")
                               .arg(row.text(QStringLiteral("tra_id")),
                                    row.text(QStringLiteral("tra_omschrijving")), layoutFile, reason));
    QCoreApplication::processEvents();
}

bool ReportRun::mailStage(const QString& pdf) {
    try {
        m_parts.log.AddLogLine(QStringLiteral(" - Verzenden rapport gestart ") + pdf);
        QCoreApplication::processEvents();
        const std::optional<QString> storedLetter =
            mail::readStoredLetter(m_parts.data.ADOEmail, m_parts.state.CurrentTemplateId);
        const mail::ReportMail mail =
            mail::CoveringLetter(m_parts.clock, m_parts.version())
                .compose(loadedSubscription(), m_parts.state.companySettings, pdf, storedLetter);
        const bool sent = mail::SmtpTransmission(m_parts.log, m_parts.clock)
                              .send(mail, m_parts.state.companySettings, pdf)
                              .accepted;
        if (QFileInfo(pdf).isFile() && m_parts.chkVerwijderen()) {
            m_parts.log.AddLogLine(QStringLiteral(" - Opruimen rapport gestart ") +
                                   core::lowerAsciiLetters(QFileInfo(pdf).fileName()));
            QCoreApplication::processEvents();
            QFile::remove(pdf);
        }
        return sent;
    } catch (const std::exception& error) {
        m_parts.log.ApplicationEvents1Exception(error);
        return false;
    }
}

mail::MailSubscription ReportRun::loadedSubscription() const {
    const db::DataQuery& row = m_parts.data.ADOTransparantie;
    mail::MailSubscription subscription;
    subscription.tra_omschrijving = row.text(QStringLiteral("tra_omschrijving"));
    subscription.tra_dagen = row.integer(QStringLiteral("tra_dagen"));
    subscription.tra_email_1 = row.text(QStringLiteral("tra_email_1"));
    subscription.tra_email_2 = row.text(QStringLiteral("tra_email_2"));
    subscription.tra_laatste_rapport = row.dateTime(QStringLiteral("tra_laatste_rapport"));
    subscription.tra_volgende_rapport = row.dateTime(QStringLiteral("tra_volgende_rapport"));
    return subscription;
}

} // namespace zelvan::reports
