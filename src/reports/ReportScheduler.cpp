/*
 * Runs the program's timer tick. Each tick reads the company row and the program settings into
 * TickInputs. With scheduling on, it then sets the next period and hands the inputs to ReportTick.
 * Scope guards close the company and due-subscription datasets however the tick ends.
 */
#include "reports/ReportScheduler.h"

#include "db/DataModel.h"
#include "reports/TickInputs.h"

#include <QScopeGuard>

namespace zelvan::reports {

using db::DataModel;
using db::DataQuery;
using mail::CompanySettings;

namespace {
// The program serves one company.
constexpr int kCompany = 1;
// The settings' minutes times this give the timer period: 15 minutes is 900000 ms.
constexpr int kMinuteMs = 60000;
} // namespace

ReportScheduler::ReportScheduler(DataModel& data, ReportTick& work, Controls controls)
    : m_data(data), m_work(work), m_controls(std::move(controls)) {}

ReportTick::Result ReportScheduler::runTick(int& intervalMs) {
    m_controls.refreshCaption();
    // Read before the scheduling check, so a database failure is raised even when scheduling is
    // off.
    const TickInputs inputs = readInputs();
    if (!m_controls.schedulingEnabled())
        return {};
    m_controls.refreshCaption();
    const auto cleanUp = qScopeGuard([this] {
        m_data.ADOBedrijf.close();
        m_data.ADOTransparanties.close();
    });
    intervalMs = m_controls.intervalMinutes() * kMinuteMs;
    return m_work.run(inputs);
}

TickInputs ReportScheduler::readInputs() {
    DataQuery& company = m_data.ADOBedrijf;
    const auto close = qScopeGuard([&company] { company.close(); });
    company.close();
    company.setParameter(QStringLiteral("Bedrijf"), kCompany);
    company.open();
    TickInputs inputs;
    CompanySettings& settings = inputs.company;
    settings.Postmaster = company.text(QStringLiteral("bdr_postmaster"));
    settings.CompanyName = company.text(QStringLiteral("bdr_bedrijfsnaam"));
    settings.SmtpServer = company.text(QStringLiteral("bdr_smtp_server"));
    settings.SmtpPort = company.integer(QStringLiteral("bdr_smtp_web_poort"));
    settings.SmtpUser = company.text(QStringLiteral("bdr_smtp_web_inlognaam"));
    settings.SmtpPassword = company.text(QStringLiteral("bdr_smtp_web_paswoord"));
    // TLS is on only for exactly 1; login is on for any non-zero value.
    settings.SmtpTls = company.integer(QStringLiteral("bdr_tls")) == 1;
    settings.SmtpLogin = company.integer(QStringLiteral("bdr_smtp_inloggen")) != 0;
    const QString postmaster = settings.Postmaster.trimmed();
    // Notices go to the trimmed postmaster, or to bdr_email when the postmaster is empty.
    inputs.noticeAddress =
        postmaster.isEmpty() ? company.text(QStringLiteral("bdr_email")).trimmed() : postmaster;
    inputs.deleteAfterSending = m_controls.deleteAfterSending();
    inputs.waits = m_controls.retryWaits();
    inputs.version = m_controls.version();
    return inputs;
}

} // namespace zelvan::reports
