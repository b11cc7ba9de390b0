#pragma once

#include "mail/CompanySettings.h"
#include "reports/RetryWaits.h"

#include <QString>

namespace zelvan::reports {

// Everything a scheduling tick takes from outside the database, as values: nothing in the tick reads a
// window.
struct TickInputs {
    mail::CompanySettings company;
    QString noticeAddress; // who hears of a report given up: bdr_postmaster, or bdr_email when that is empty
    bool deleteAfterSending = false;
    RetryWaits waits;
    QString version; // the program's InternalFileVersion, shown in the covering letter
};

} // namespace zelvan::reports
