#pragma once

#include "db/LedgerEntry.h"
#include "db/SqlDialect.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace zelvan::db {
class MainConnection;

// The table delivery_ledger: what became of every claimed period. Each change of state is one statement
// that only counts when the row is still in the state this copy expects (and, once taken, is this copy's),
// so two copies of the program never work on one delivery at the same time.
//
// States: claimed (being made), sending (handed to the mail server), sent, failed (tried again at
// next_attempt_utc), given_up, unknown (sending was interrupted: it may or may not have arrived, and only
// a person decides whether to send it again).
class DeliveryLedger {
public:
    static QString table() { return QStringLiteral("delivery_ledger"); }
    // A time column as read, "yyyy-MM-dd HH:mm:ss"; empty for NULL.
    static QString timeText(const QVariant& value);

    // owner names this copy (host and process) in the rows it works on.
    DeliveryLedger(MainConnection& connection, QString owner);

    bool exists();
    // Whether the table has the column by_hand, which marks the deliveries a person asked for ("Nu
    // verzenden"); a ledger added before it lacks it.
    bool marksByHand();
    const QString& owner() const { return m_owner; }

    // Failed deliveries whose next attempt has come, oldest first, as (id, attempts).
    QList<QPair<int, int>> dueRetries();
    // Takes a failed delivery for its next attempt; false when another copy took it first.
    bool takeForRetry(int id, int attempts);
    // Takes a failed, given-up or unknown delivery for one more attempt that a person asked for; false
    // when it is in none of those states (any more).
    bool takeForResend(int id);
    // A delivery this copy took, about to be handed to the mail server.
    bool startSending(int id);

    void recordPdf(int id, const QString& path, const QString& sha256);
    void recordLetter(int id, const QString& letter, const QString& messageId);
    void markSent(int id, const QString& serverReply, const QString& messageId, const QString& refused);
    void markFailed(int id, const QString& error, int waitSeconds, const QString& pending,
                    const QString& refused);
    void markGivenUp(int id, const QString& error, const QString& refused);
    void markUnknown(int id, const QString& error);

    // Rows left behind by a copy that stopped: older than maxSeconds in "sending" become unknown (never
    // sent again on their own), in "claimed" failed (nothing went out yet, so the next tick tries again).
    // Returns the rows that became unknown.
    QList<LedgerEntry> sweepAbandoned(int maxSeconds);

    LedgerEntry entry(int id);
    // Failed, unknown and unfinished deliveries, oldest first.
    QList<LedgerEntry> openEntries();
    // The last count deliveries, newest first.
    QList<LedgerEntry> latest(int count);

private:
    // Connects first: which database it is shows only then.
    SqlDialect dialect();
    void finish(int id, const QString& assignments, const QList<QPair<QString, QVariant>>& values);
    QList<LedgerEntry> select(const QString& tail, const QList<QPair<QString, QVariant>>& values = {});

    MainConnection& m_connection;
    QString m_owner;
};

} // namespace zelvan::db
