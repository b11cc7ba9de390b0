#pragma once

#include "reports/ReportDelivery.h"

#include <QString>
#include <functional>

namespace zelvan::core {
class ActivityLog;
class Clock;
} // namespace zelvan::core

namespace zelvan::db {
class DataModel;
class DeliveryLedger;
class MainConnection;
class PeriodClaim;
} // namespace zelvan::db

namespace zelvan::reports {

struct Subscription;
struct TickInputs;

// The work of one scheduling tick, on values only: the clock checked against the database server's, the
// deliveries due for another attempt retried, then every due subscription claimed and delivered. It touches
// no window, so that it can run apart from one with connections of its own.
class ReportTick {
public:
    // Farther apart than any two time zones: the computer's clock is wrong, and a claim would move every
    // subscription's dates to that wrong day.
    static constexpr qint64 kClockToleranceSeconds = 26 * 3600;
    // Longer than any mail exchange the SMTP time limits allow: a delivery in "sending" this long belongs to
    // a copy that stopped.
    static constexpr int kAbandonedAfterSeconds = 2 * 3600;

    struct Parts {
        db::DataModel& data;
        db::MainConnection& connection;
        db::DeliveryLedger& ledger;
        db::PeriodClaim& claim;
        ReportDelivery& delivery;
        core::ActivityLog& log;
        const core::Clock& clock;
        // The program is ending: no further delivery is started, the running one ends in its own bounds.
        // Asked from the tick's thread while another may set it. Optional.
        std::function<bool()> stopRequested = {};
    };
    // What one tick did: the deliveries it attempted and how many of them the server took; halted when
    // it claimed nothing because of the clocks or the database, stopped when a stop left work for later.
    struct Result {
        int run = 0;
        int mailed = 0;
        bool halted = false;
        bool stopped = false;
        bool complete() const { return !halted && !stopped && mailed == run; }
    };

    explicit ReportTick(Parts parts) : m_parts(parts) {}

    // A database failure outside one delivery is raised.
    Result run(const TickInputs& inputs);

private:
    bool clocksAgree();
    bool ledgerPresent();
    void retryDue(const TickInputs& inputs, Result& result);
    void claimDue(bool withLedger, const TickInputs& inputs, Result& result);
    bool claimAndDeliver(Subscription& subscription, bool withLedger, const TickInputs& inputs,
                         Result& result);
    bool stopping(Result& result) const;
    static void count(ReportDelivery::End end, Result& result);

    Parts m_parts;
    bool m_missingLedgerLogged = false;
};

} // namespace zelvan::reports
