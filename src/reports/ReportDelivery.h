#pragma once

#include <QString>

#include "reports/MailResult.h"

namespace zelvan::core {
class ActivityLog;
class Clock;
} // namespace zelvan::core

namespace zelvan::db {
class DeliveryLedger;
struct LedgerEntry;
} // namespace zelvan::db

namespace zelvan::reports {

class DeliveryEvents;
class ReportMailer;
class ReportRun;
struct Subscription;
struct TickInputs;

// One attempt at delivering a claimed period: the PDF made (or the kept one reused), the letter composed
// (or the stored one reused), the mail handed over, and the outcome written to the delivery ledger. A
// passing failure waits for its next attempt, a lasting one or the last attempt gives the delivery up
// and tells the postmaster. Without the ledger (deliveryId 0) it makes and mails the report once.
class ReportDelivery {
public:
    enum class End { Sent, WillRetry, GivenUp, Unknown, NotSent };

    struct Parts {
        ReportRun& run;
        ReportMailer& mailer;
        db::DeliveryLedger& ledger;
        core::ActivityLog& log;
        const core::Clock& clock;
        QString programFolder; // ends in "/"
        DeliveryEvents* events = nullptr;
    };

    explicit ReportDelivery(Parts parts) : m_parts(std::move(parts)) {}

    // A period just claimed; deliveryId 0 when the database has no ledger.
    End deliver(const Subscription& subscription, int deliveryId, const TickInputs& inputs);
    // A failed delivery this copy has taken for its next attempt.
    End retry(const db::LedgerEntry& entry, const TickInputs& inputs);

    // Where a delivery keeps its PDF until it is sent or given up: a folder of its own, so that no other
    // report overwrites it, holding the file under the name the recipients see.
    static QString keptPdfPath(const QString& programFolder, int deliveryId, const QString& pdf);

private:
    struct Attempt;
    End attempt(Attempt& attempt, const TickInputs& inputs);
    End announced(End end);
    static bool preparePdf(Attempt& attempt);
    void keepPdf(Attempt& attempt);
    void prepareMail(Attempt& attempt, const TickInputs& inputs);
    End sendMail(Attempt& attempt, const TickInputs& inputs);
    void recordAccepted(Attempt& attempt, const MailResult& result, const TickInputs& inputs);
    End unknown(const Attempt& attempt, const QString& error);
    void logRetry(const Subscription& subscription, const QString& error, int wait);
    End failed(const Attempt& attempt, const QString& error, bool lasting, const TickInputs& inputs);
    void cleanUp(const Attempt& attempt, bool sent, const TickInputs& inputs);
    void notifyPostmaster(const Attempt& attempt, const QString& reason, const TickInputs& inputs);

    Parts m_parts;
};

} // namespace zelvan::reports
