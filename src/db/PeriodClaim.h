#pragma once

#include <QDateTime>
#include <QString>

namespace zelvan::db {
class MainConnection;

// Claims the due period of one subscription before its report is made: one write moves the
// subscription's dates on (and switches a run-once subscription off), and succeeds only while the row
// still holds the values the scheduler read. Of any number of copies of the program on one database,
// exactly one claims each period. With the delivery ledger the same transaction adds the period's row.
class PeriodClaim {
public:
    struct Request {
        int subscriptionId = 0;
        // As read: the claim counts only while the row still holds these, to the second.
        QDateTime readLastRun;
        QDateTime readNextRun;
        // The new values.
        QDateTime lastRun;
        QDateTime nextRun;
        bool stillActive = true;
        // The ledger row.
        QString period;
        QString description;
        QString layout;
        QString snapshot;
        QString recipients;
        QString owner;
    };
    enum class Outcome {
        Claimed,
        TakenElsewhere,  // another copy claimed it, or the row changed or went since it was read
        AlreadyInLedger, // the ledger has this period already: the dates did not move it on
    };
    struct Result {
        Outcome outcome = Outcome::TakenElsewhere;
        int deliveryId = 0; // with the ledger, once claimed
    };

    explicit PeriodClaim(MainConnection& connection) : m_connection(connection) {}

    // A failure (locked, connection lost) claims nothing and is raised as AppError.
    Result claim(const Request& request, bool withLedger);
    bool subscriptionExists(int subscriptionId);
    // A report a person asked for outside the schedule: its ledger row (marked by_hand, the request's
    // period the moment it was asked for), and the subscription's dates stay as they are. Returns the
    // delivery's id; a failure (the same moment recorded already, no column by_hand) is raised.
    int recordByHand(const Request& request);

private:
    bool moveDates(const Request& request);
    bool periodRecorded(const Request& request);
    int addLedgerRow(const Request& request, bool byHand);

    MainConnection& m_connection;
};

} // namespace zelvan::db
