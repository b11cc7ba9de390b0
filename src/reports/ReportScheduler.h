#pragma once

#include <functional>

class QTimer;

namespace zelvan::core {
class Clock;
}

namespace zelvan::db {
class DataModel;
}

namespace zelvan::reports {

class ReportRun;
struct SchedulerState;

// The clock of the program: at each tick of the timer `Transparanties` it refreshes the caption and the
// company's settings and, with scheduling switched on, runs every due subscription and moves its dates on.
class ReportScheduler {
public:
    // What the tick needs of the main window.
    struct Controls {
        std::function<void()> refreshCaption;
        std::function<bool()> VODO_Controle;     // scheduling switched on
        std::function<int()> TrackTransparantie; // minutes between two ticks, 1 to 60
        // The program is ending: no further subscription is started. Optional.
        std::function<bool()> stopRequested;
    };
    // What one tick did: the due subscriptions it ran and how many of them were mailed.
    struct Tick {
        int run = 0;
        int mailed = 0;
    };

    ReportScheduler(db::DataModel& data, SchedulerState& state, ReportRun& run, QTimer& Transparanties,
                    const core::Clock& clock, Controls controls);

    // A stop request ends the walk before the next subscription. A failure ends the walk, leaving the rows
    // after the failing one for the next tick; the timer is restarted and the datasets are closed whatever
    // happened, then the failure is raised.
    Tick TransparantiesTimer();

private:
    void readCompanySettings();
    Tick runDueSubscriptions();
    bool stopRequested() const;
    void advance();

    db::DataModel& m_data;
    SchedulerState& m_state;
    ReportRun& m_run;
    QTimer& m_timer;
    const core::Clock& m_clock;
    Controls m_controls;
};

} // namespace zelvan::reports
