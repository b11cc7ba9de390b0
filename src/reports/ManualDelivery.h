#pragma once

#include "reports/ReportDelivery.h"

namespace zelvan::core {
class ActivityLog;
class Clock;
} // namespace zelvan::core

namespace zelvan::db {
class DataModel;
class DeliveryLedger;
class PeriodClaim;
} // namespace zelvan::db

namespace zelvan::reports {

struct TickInputs;

// What a person asks for outside the schedule, done by the same delivery as a tick's: one more attempt
// at a delivery that failed, was given up or is unknown, and a subscription's report sent now, which
// leaves its dates where they are and is recorded in the ledger as sent by hand.
class ManualDelivery {
public:
    struct Parts {
        db::DataModel& data;
        db::DeliveryLedger& ledger;
        db::PeriodClaim& claim;
        ReportDelivery& delivery;
        core::ActivityLog& log;
        const core::Clock& clock;
    };

    explicit ManualDelivery(Parts parts) : m_parts(parts) {}

    // NotSent when the delivery is not failed, given up or unknown (any more). A database failure is raised.
    ReportDelivery::End resend(int deliveryId, const TickInputs& inputs);
    // NotSent when the subscription does not exist or the ledger cannot mark it; a database failure is
    // raised.
    ReportDelivery::End sendNow(int subscriptionId, const TickInputs& inputs);

private:
    Parts m_parts;
};

} // namespace zelvan::reports
