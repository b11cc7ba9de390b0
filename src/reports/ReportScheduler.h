#pragma once

#include "reports/ReportTick.h"
#include "reports/RetryWaits.h"

#include <functional>

namespace zelvan::db {
class DataModel;
} // namespace zelvan::db

namespace zelvan::reports {

struct TickInputs;

// The clock of the program: at each tick of its timer it refreshes the caption and the company's settings
// and, with scheduling switched on, has the tick's work done and sets the period to the next tick.
class ReportScheduler {
public:
    // What the tick needs of the program's settings, read once at the start of each tick.
    struct Controls {
        std::function<void()> refreshCaption;
        std::function<bool()> schedulingEnabled;  // scheduling switched on
        std::function<int()> intervalMinutes;     // minutes between two ticks, 1 to 60
        std::function<bool()> deleteAfterSending; // the PDF once it is mailed
        std::function<RetryWaits()> retryWaits;
        std::function<QString()> version;
    };

    ReportScheduler(db::DataModel& data, ReportTick& work, Controls controls);

    // One tick. intervalMs is the period of the timer, which runs again after every tick: with scheduling
    // switched on it becomes the settings' period before the work starts, so it holds after a failed tick
    // too. The datasets are closed whatever happened; a failure is raised.
    ReportTick::Result runTick(int& intervalMs);
    // The company's row and the program's settings, as the tick's work (and a delivery a person asks for)
    // takes them. A database failure is raised.
    TickInputs readInputs();

private:
    db::DataModel& m_data;
    ReportTick& m_work;
    Controls m_controls;
};

} // namespace zelvan::reports
