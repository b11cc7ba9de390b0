#include "reports/ReportScheduler.h"

#include "core/Clock.h"
#include "db/DataModel.h"
#include "reports/ReportRun.h"
#include "reports/SchedulerState.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

namespace zelvan::reports {

namespace {
// The program serves one company.
constexpr int kCompany = 1;
constexpr int kMinuteMs = 60000;
} // namespace

ReportScheduler::ReportScheduler(db::DataModel& data, SchedulerState& state, ReportRun& run,
                                 QTimer& Transparanties, const core::Clock& clock, Controls controls)
    : m_data(data), m_state(state), m_run(run), m_timer(Transparanties), m_clock(clock),
      m_controls(std::move(controls)) {}

ReportScheduler::Tick ReportScheduler::TransparantiesTimer() {
    m_controls.refreshCaption();
    readCompanySettings();
    if (!m_controls.VODO_Controle())
        return {};
    m_controls.refreshCaption();
    // The next tick comes one full period after the work, so ticks never overlap.
    const auto cleanUp = qScopeGuard([this] {
        m_data.ADOBedrijf.close();
        m_data.ADOTransparanties.close();
        m_timer.start();
    });
    m_timer.stop();
    m_timer.setInterval(m_controls.TrackTransparantie() * kMinuteMs);
    return runDueSubscriptions();
}

void ReportScheduler::readCompanySettings() {
    db::DataQuery& company = m_data.ADOBedrijf;
    company.close();
    company.setParameter(QStringLiteral("Bedrijf"), kCompany);
    company.open();
    mail::CompanySettings& settings = m_state.companySettings;
    settings.Postmaster = company.text(QStringLiteral("bdr_postmaster"));
    settings.CompanyName = company.text(QStringLiteral("bdr_bedrijfsnaam"));
    settings.SmtpServer = company.text(QStringLiteral("bdr_smtp_server"));
    settings.SmtpPort = company.integer(QStringLiteral("bdr_smtp_web_poort"));
    settings.SmtpUser = company.text(QStringLiteral("bdr_smtp_web_inlognaam"));
    settings.SmtpPassword = company.text(QStringLiteral("bdr_smtp_web_paswoord"));
    settings.SmtpTls = company.integer(QStringLiteral("bdr_tls")) == 1;
    settings.SmtpLogin = company.integer(QStringLiteral("bdr_smtp_inloggen")) != 0;
}

ReportScheduler::Tick ReportScheduler::runDueSubscriptions() {
    db::DataQuery& due = m_data.ADOTransparanties;
    due.close();
    due.setParameter(QStringLiteral("Bedrijf"), kCompany);
    due.open();
    Tick tick;
    for (due.first(); !due.eof() && !stopRequested(); due.next()) {
        try {
            m_state.CurrentTemplateId = due.integer(QStringLiteral("tra_startwaarde_1"));
            ++tick.run;
            if (m_run.TransparantieRapport(due.text(QStringLiteral("tra_locatie")),
                                           due.integer(QStringLiteral("tra_id"))))
                ++tick.mailed;
            advance();
            QCoreApplication::processEvents();
        } catch (...) {
            due.next();
            throw;
        }
    }
    return tick;
}

bool ReportScheduler::stopRequested() const {
    return m_controls.stopRequested && m_controls.stopRequested();
}

// Both dates take the time of day of the previous run; the new next run is counted from today, so a
// subscription that was missed for a while runs once, without catching up.
void ReportScheduler::advance() {
    db::DataQuery& due = m_data.ADOTransparanties;
    const QDate today = m_clock.today();
    const QTime runTime = due.dateTime(QStringLiteral("tra_laatste_rapport")).time();
    const QTime timeOfDay = runTime.isValid() ? runTime : QTime(0, 0);
    const QDateTime lastRun(today, timeOfDay);
    const QDateTime nextRun(today.addDays(due.integer(QStringLiteral("tra_dagen"))), lastRun.time());
    due.edit();
    due.setField(QStringLiteral("tra_laatste_rapport"), lastRun);
    due.setField(QStringLiteral("tra_volgende_rapport"), nextRun);
    if (due.integer(QStringLiteral("tra_eenmalig")) == 1)
        due.setField(QStringLiteral("tra_actief"), 0);
    due.post();
}

} // namespace zelvan::reports
