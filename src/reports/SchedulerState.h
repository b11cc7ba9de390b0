#pragma once

#include "mail/CompanySettings.h"

namespace zelvan::reports {

// What the scheduler hands to the report run of each due subscription: written by the tick, read by the
// run's covering letter and transmission.
struct SchedulerState {
    mail::CompanySettings companySettings;
    // The tra_startwaarde_1 of the subscription being run: the id of its stored covering letter.
    int CurrentTemplateId = 0;
};

} // namespace zelvan::reports
