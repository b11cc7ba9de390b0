#include "app/ScheduledWork.h"

#include "core/ActivityLog.h"
#include "db/DataModel.h"
#include "db/MainConnection.h"
#include "db/ReportConnection.h"
#include "engine/ReportEngine.h"
#include "reports/ReportParameters.h"
#include "reports/ReportRun.h"
#include "reports/ReportScheduler.h"
#include "reports/SchedulerState.h"

#include <QTimer>

namespace zelvan::app {

// Everything the tick needs, made on the work's thread: its own connections, data model, report engine,
// report run and scheduler. The scheduler drives a timer of its own, which tells the program's timer how
// to go on.
class ScheduledWork::Parts {
public:
    explicit Parts(ScheduledWork& work)
        : mainConnection([&work] { return work.m_settings.database(); }, work.m_programFolder),
          reportConnection([&work] { return work.m_settings.database(); }), data(mainConnection),
          parameters(data),
          run(reports::ReportRun::Parts{data, reportConnection, engine, work.m_log, work.m_dialogs,
                                        work.m_clock, state, work.m_programFolder,
                                        [&work] { return work.m_version; },
                                        [&work] { return work.m_settings.deleteAfterSending; }}),
          scheduler(data, state, run, timer, work.m_clock,
                    reports::ReportScheduler::Controls{[&work] { emit work.captionDue(); },
                                                       [&work] { return work.m_settings.schedulingEnabled; },
                                                       [&work] { return work.m_settings.intervalMinutes; },
                                                       [&work] { return work.m_stopRequested.load(); }}) {
        engine.setBeforeOpenDataset([this](engine::ReportDataset& dataset) {
            parameters.ReportDesignerDialog1BeforeOpenDataset(dataset);
        });
    }

    db::MainConnection mainConnection;
    db::ReportConnection reportConnection;
    db::DataModel data;
    engine::ReportEngine engine;
    reports::ReportParameters parameters;
    reports::SchedulerState state;
    QTimer timer;
    reports::ReportRun run;
    reports::ReportScheduler scheduler;
};

ScheduledWork::ScheduledWork(QString programFolder, const core::Clock& clock, core::ActivityLog& log,
                             core::Dialogs& dialogs)
    : m_programFolder(std::move(programFolder)), m_clock(clock), m_log(log), m_dialogs(dialogs) {}

// Destroyed on the work's thread, where its connections were made.
ScheduledWork::~ScheduledWork() = default;

void ScheduledWork::run(const ProgramSettings& settings, const QString& version, int timerIntervalMs) {
    m_settings = settings;
    m_version = version;
    Outcome outcome;
    outcome.failed = true;
    m_log.guard([&] {
        if (!m_parts)
            m_parts = std::make_unique<Parts>(*this);
        // A tick that leaves the timer alone leaves it running with the period it had.
        m_parts->timer.setInterval(timerIntervalMs);
        m_parts->timer.start();
        const reports::ReportScheduler::Tick tick = m_parts->scheduler.TransparantiesTimer();
        outcome = {tick.run, tick.mailed, false, false, 0};
    });
    outcome.restart = !m_parts || m_parts->timer.isActive();
    outcome.intervalMs = m_parts ? m_parts->timer.interval() : timerIntervalMs;
    if (m_parts)
        m_parts->timer.stop();
    emit finished(outcome);
}

} // namespace zelvan::app
