#pragma once

#include "app/ProgramSettings.h"
#include "reports/DeliveryEvents.h"
#include "reports/RetryWaits.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

namespace zelvan::core {
class ActivityLog;
class Clock;
class Dialogs;
} // namespace zelvan::core

namespace zelvan::app {

// The work of one scheduling tick (the clock check, the retries, the claims, the exports, the mail) on a
// thread of its own, so the window never waits for it. It lives on that thread and makes its database
// connections there, at its first tick; each tick gets the settings as a value. It logs through the activity
// log, which hands the lines to the log's own thread in order, and reports the end of a tick with finished.
class ScheduledWork : public QObject {
    Q_OBJECT

public:
    // What a tick did, and how the timer goes on after it.
    struct Outcome {
        int run = 0;           // deliveries attempted: due subscriptions claimed and retries taken
        int mailed = 0;        // of which the mail server took the message
        bool complete = false; // every due report went out: nothing failed, halted or was left by a stop
        bool restart = false;  // the timer runs again
        int intervalMs = 0;    // with this period
    };

    // What a person asks for on the deliveries tab.
    enum class ByHand { Resend, SendNow };

    // ledgerOwner names this copy of the program in the delivery ledger's rows.
    ScheduledWork(QString programFolder, QString ledgerOwner, const core::Clock& clock,
                  core::ActivityLog& log, core::Dialogs& dialogs);
    ~ScheduledWork() override;

    // One tick with these settings; timerIntervalMs is the timer's period as the tick starts. Runs on the
    // work's thread (invoked queued) and ends with finished.
    void run(const ProgramSettings& settings, const QString& version, int timerIntervalMs);
    // One delivery a person asked for, by the tick's own delivery: a failed, given-up or unknown delivery
    // sent again (id: the delivery's), or a subscription's report sent now (id: the subscription's). Runs on
    // the work's thread like a tick and ends with finished; the timer goes on as it did (timerActive).
    void runByHand(ByHand kind, int id, const ProgramSettings& settings, const QString& version,
                   int timerIntervalMs, bool timerActive);
    // After every delivery and tick, and a report given up; emitted on the work's thread.
    reports::DeliveryEvents& events() { return m_events; }
    // Asks the tick to start no further delivery; from any thread.
    void requestStop() { m_stopRequested = true; }

signals:
    // The tick has begun its work: the caption shows the time.
    void captionDue();
    void finished(const zelvan::app::ScheduledWork::Outcome& outcome);

private:
    class Parts;

    void prepare(const ProgramSettings& settings, const QString& version);
    reports::RetryWaits retryWaits();

    QString m_programFolder;
    QString m_ledgerOwner;
    const core::Clock& m_clock;
    core::ActivityLog& m_log;
    core::Dialogs& m_dialogs;
    ProgramSettings m_settings;
    QString m_version;
    reports::DeliveryEvents m_events{this};
    std::unique_ptr<Parts> m_parts;
    std::atomic<bool> m_stopRequested{false};
    bool m_retryWaitsRefused = false;
};

} // namespace zelvan::app

Q_DECLARE_METATYPE(zelvan::app::ScheduledWork::Outcome)
