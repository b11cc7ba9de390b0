#include "app/ScheduledWork.h"

#include "core/ActivityLog.h"
#include "db/DataModel.h"
#include "db/DeliveryLedger.h"
#include "db/MainConnection.h"
#include "db/PeriodClaim.h"
#include "db/ReportConnection.h"
#include "engine/ReportEngine.h"
#include "reports/ManualDelivery.h"
#include "reports/ReportDelivery.h"
#include "reports/ReportMailer.h"
#include "reports/ReportRun.h"
#include "reports/ReportScheduler.h"
#include "reports/ReportTick.h"
#include "reports/TickInputs.h"

namespace zelvan::app {

// Everything the tick needs, made on the work's thread: its own connections, data model, report engine,
// ledger, delivery and scheduler.
class ScheduledWork::Parts {
public:
    explicit Parts(ScheduledWork& work)
        // The embedded database's getdate() is this computer's clock, as the program reads it.
        : mainConnection([&work] { return work.m_settings.database(); }, work.m_programFolder, &work.m_clock),
          reportConnection([&work] { return work.m_settings.database(); }), data(mainConnection),
          ledger(mainConnection, work.m_ledgerOwner), claim(mainConnection), mailer(work.m_log, work.m_clock),
          run({data, reportConnection, engine, work.m_log, work.m_dialogs, work.m_clock,
               work.m_programFolder}),
          delivery({run, mailer, ledger, work.m_log, work.m_clock, work.m_programFolder, &work.m_events}),
          tick({data, mainConnection, ledger, claim, delivery, work.m_log, work.m_clock,
                [&work] { return work.m_stopRequested.load(); }, &work.m_events}),
          manual({data, ledger, claim, delivery, work.m_log, work.m_clock}),
          scheduler(data, tick,
                    reports::ReportScheduler::Controls{[&work] { emit work.captionDue(); },
                                                       [&work] { return work.m_settings.schedulingEnabled; },
                                                       [&work] { return work.m_settings.intervalMinutes; },
                                                       [&work] { return work.m_settings.deleteAfterSending; },
                                                       [&work] { return work.retryWaits(); },
                                                       [&work] { return work.m_version; }}) {}

    db::MainConnection mainConnection;
    db::ReportConnection reportConnection;
    db::DataModel data;
    engine::ReportEngine engine;
    db::DeliveryLedger ledger;
    db::PeriodClaim claim;
    reports::ReportMailer mailer;
    reports::ReportRun run;
    reports::ReportDelivery delivery;
    reports::ReportTick tick;
    reports::ManualDelivery manual;
    reports::ReportScheduler scheduler;
};

ScheduledWork::ScheduledWork(QString programFolder, QString ledgerOwner, const core::Clock& clock,
                             core::ActivityLog& log, core::Dialogs& dialogs)
    : m_programFolder(std::move(programFolder)), m_ledgerOwner(std::move(ledgerOwner)), m_clock(clock),
      m_log(log), m_dialogs(dialogs) {}

// Destroyed on the work's thread, where its connections were made.
ScheduledWork::~ScheduledWork() = default;

void ScheduledWork::run(const ProgramSettings& settings, const QString& version, int timerIntervalMs) {
    Outcome outcome;
    // Whatever the tick did, the timer runs again; with the period it had unless the tick set another.
    outcome.restart = true;
    outcome.intervalMs = timerIntervalMs;
    m_log.guard([&] {
        prepare(settings, version);
        const reports::ReportTick::Result tick = m_parts->scheduler.runTick(outcome.intervalMs);
        outcome.run = tick.run;
        outcome.mailed = tick.mailed;
        outcome.complete = tick.complete();
    });
    emit finished(outcome);
}

void ScheduledWork::runByHand(ByHand kind, int id, const ProgramSettings& settings, const QString& version,
                              int timerIntervalMs, bool timerActive) {
    Outcome outcome;
    m_log.guard([&] {
        prepare(settings, version);
        const reports::TickInputs inputs = m_parts->scheduler.readInputs();
        const reports::ReportDelivery::End end =
            kind == ByHand::Resend ? m_parts->manual.resend(id, inputs) : m_parts->manual.sendNow(id, inputs);
        outcome.run = 1;
        outcome.mailed = end == reports::ReportDelivery::End::Sent ? 1 : 0;
        outcome.complete = outcome.mailed == 1;
    });
    outcome.restart = timerActive;
    outcome.intervalMs = timerIntervalMs;
    emit finished(outcome);
}

// The connections and the rest are made at the first work, on the work's thread, where they are used.
void ScheduledWork::prepare(const ProgramSettings& settings, const QString& version) {
    m_settings = settings;
    m_version = version;
    if (!m_parts)
        m_parts = std::make_unique<Parts>(*this);
}

// A list the program cannot read is said once; the standard waits apply meanwhile.
reports::RetryWaits ScheduledWork::retryWaits() {
    if (const std::optional<reports::RetryWaits> waits = reports::RetryWaits::parse(m_settings.retryWaits))
        return *waits;
    if (!m_retryWaitsRefused) {
        m_retryWaitsRefused = true;
        m_log.AddLogLine(
            QStringLiteral(" - Herhaalwachttijden_Text \"%1\" in ZelvanVODO.xml is geen lijst als "
                           "\"%2\"; die standaard geldt")
                .arg(m_settings.retryWaits, reports::RetryWaits::standardText()));
    }
    return reports::RetryWaits();
}

} // namespace zelvan::app
