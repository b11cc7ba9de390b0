#pragma once

#include "reports/ReportTick.h"
#include "reports/RetryWaits.h"

#include <functional>

class QTimer;

namespace zelvan::db {
class DataModel;
} // namespace zelvan::db

namespace zelvan::reports {

struct TickInputs;

// The clock of the program: at each tick of its timer it refreshes the caption and the company's settings
// and, with scheduling switched on, has the tick's work done with the timer stopped.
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

    ReportScheduler(db::DataModel& data, ReportTick& work, QTimer& timer, Controls controls);

    // The timer is restarted and the datasets are closed whatever happened; a failure is raised.
    ReportTick::Result runTick();

private:
    // The company's row and the program's settings, as the tick's work takes them.
    TickInputs readInputs();

    db::DataModel& m_data;
    ReportTick& m_work;
    QTimer& m_timer;
    Controls m_controls;
};

} // namespace zelvan::reports
