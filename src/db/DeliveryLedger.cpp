/*
 * Keeps the delivery_ledger table through MainConnection. Every change of state is one conditional
 * UPDATE whose WHERE repeats the state the row must still be in (and, once taken, the owner), and
 * success is read as exactly one affected row. A delivery moves through dueRetries, then
 * takeForRetry or takeForResend, then startSending, and ends in markSent, markFailed, markGivenUp
 * or markUnknown, which all go through finish. recordPdf and recordLetter fill columns in between,
 * and sweepAbandoned moves rows whose copy stopped. Reads go through select, which maps each row
 * with readEntry.
 */
#include "db/DeliveryLedger.h"

#include "db/MainConnection.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zelvan::db {

namespace {
// The order here is the order readEntry reads by index 0 to 19, so a column added here must be
// read at the same position there. created_utc and by_hand are not read by this class.
const QString kColumns = QStringLiteral(
    "id, subscription_id, period, description, layout, snapshot, recipients, pending_rcpt, refused_rcpt, "
    "pdf_path, pdf_sha256, letter, state, attempts, next_attempt_utc, last_error, server_reply, message_id, "
    "state_since_utc, sent_utc");

// Reads by position, not by name. The three time columns go through timeText so both databases
// give the same text.
LedgerEntry readEntry(const QSqlQuery& query) {
    LedgerEntry entry;
    entry.id = query.value(0).toInt();
    entry.subscriptionId = query.value(1).toInt();
    entry.period = query.value(2).toString();
    entry.description = query.value(3).toString();
    entry.layout = query.value(4).toString();
    entry.snapshot = query.value(5).toString();
    entry.recipients = query.value(6).toString();
    entry.pendingRecipients = query.value(7).toString();
    entry.refusedRecipients = query.value(8).toString();
    entry.pdfPath = query.value(9).toString();
    entry.pdfSha256 = query.value(10).toString();
    entry.letter = query.value(11).toString();
    entry.state = query.value(12).toString();
    entry.attempts = query.value(13).toInt();
    entry.nextAttemptUtc = DeliveryLedger::timeText(query.value(14));
    entry.lastError = query.value(15).toString();
    entry.serverReply = query.value(16).toString();
    entry.messageId = query.value(17).toString();
    entry.stateSinceUtc = DeliveryLedger::timeText(query.value(18));
    entry.sentUtc = DeliveryLedger::timeText(query.value(19));
    return entry;
}
} // namespace

// The server's date-times arrive as such, the embedded database's as text.
QString DeliveryLedger::timeText(const QVariant& value) {
    // Text from the embedded database is cut to the 19 characters of "yyyy-MM-dd HH:mm:ss", which
    // drops anything after the seconds, such as fractions.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString().left(19);
}

DeliveryLedger::DeliveryLedger(MainConnection& connection, QString owner)
    : m_connection(connection), m_owner(std::move(owner)) {}

// A fresh SqlDialect is built on each call, so a reconnect to the other kind of database gets that
// database's syntax.
SqlDialect DeliveryLedger::dialect() {
    m_connection.open();
    return SqlDialect(m_connection.embedded());
}

bool DeliveryLedger::exists() {
    // Any row returned by the dialect's existence query means the table is there.
    return m_connection.execute(dialect().tableExists(table())).next();
}

bool DeliveryLedger::marksByHand() {
    return m_connection.execute(dialect().columnExists(table(), QStringLiteral("by_hand"))).next();
}

QList<QPair<int, int>> DeliveryLedger::dueRetries() {
    // utcNow is pasted into the SQL as an expression rather than bound, so "due" is judged by the
    // database's clock. attempts is returned so takeForRetry can check it has not changed.
    QSqlQuery query = m_connection.execute(
        QStringLiteral("SELECT id, attempts FROM delivery_ledger WHERE state = 'failed' AND "
                       "next_attempt_utc <= %1 ORDER BY id")
            .arg(dialect().utcNow()));
    QList<QPair<int, int>> due;
    while (query.next())
        due.append({query.value(0).toInt(), query.value(1).toInt()});
    return due;
}

// A compare-and-set: the row must still be failed, due, and at the attempts count read by
// dueRetries. Example: two copies read (7, 2). The first sets row 7 to claimed with attempts 3, so
// the second's "state = 'failed' AND attempts = 2" matches nothing and it gets false. Both %1
// markers take the same utcNow.
bool DeliveryLedger::takeForRetry(int id, int attempts) {
    const SqlDialect sql = dialect();
    return m_connection
               .execute(QStringLiteral("UPDATE delivery_ledger SET state = 'claimed', owner = :owner, "
                                       "attempts = attempts + 1, state_since_utc = %1 WHERE id = :id AND "
                                       "state = 'failed' AND attempts = :attempts AND next_attempt_utc <= %1")
                            .arg(sql.utcNow()),
                        {{QStringLiteral("owner"), m_owner},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("attempts"), attempts}})
               .numRowsAffected() == 1;
}

// There is no attempts check: the state IN list alone decides, and the first caller's change to
// claimed makes any later call find no row. next_attempt_utc is cleared because the row no longer
// waits for a scheduled retry.
bool DeliveryLedger::takeForResend(int id) {
    return m_connection
               .execute(
                   QStringLiteral("UPDATE delivery_ledger SET state = 'claimed', owner = :owner, "
                                  "attempts = attempts + 1, next_attempt_utc = NULL, state_since_utc = %1 "
                                  "WHERE id = :id AND state IN ('failed', 'given_up', 'unknown')")
                       .arg(dialect().utcNow()),
                   {{QStringLiteral("owner"), m_owner}, {QStringLiteral("id"), id}})
               .numRowsAffected() == 1;
}

// Only a row this copy claimed can move on. From here an interruption leaves the row in sending,
// which sweepAbandoned turns into unknown instead of failed, because the mail may have gone out.
bool DeliveryLedger::startSending(int id) {
    return m_connection
               .execute(QStringLiteral("UPDATE delivery_ledger SET state = 'sending', state_since_utc = %1 "
                                       "WHERE id = :id AND state = 'claimed' AND owner = :owner")
                            .arg(dialect().utcNow()),
                        {{QStringLiteral("id"), id}, {QStringLiteral("owner"), m_owner}})
               .numRowsAffected() == 1;
}

// No state or owner condition: the path and hash are written whatever state the row is in.
void DeliveryLedger::recordPdf(int id, const QString& path, const QString& sha256) {
    m_connection.execute(
        QStringLiteral("UPDATE delivery_ledger SET pdf_path = :path, pdf_sha256 = :sha WHERE id = :id"),
        {{QStringLiteral("path"), path}, {QStringLiteral("sha"), sha256}, {QStringLiteral("id"), id}});
}

// Like recordPdf, this writes regardless of state or owner.
void DeliveryLedger::recordLetter(int id, const QString& letter, const QString& messageId) {
    m_connection.execute(
        QStringLiteral("UPDATE delivery_ledger SET letter = :letter, message_id = :messageId WHERE id = :id"),
        {{QStringLiteral("letter"), letter},
         {QStringLiteral("messageId"), messageId},
         {QStringLiteral("id"), id}});
}

void DeliveryLedger::markSent(int id, const QString& serverReply, const QString& messageId,
                              const QString& refused) {
    // Clears pending_rcpt and next_attempt_utc, so nothing remains to retry.
    finish(id,
           QStringLiteral("state = 'sent', sent_utc = %1, server_reply = :reply, message_id = :messageId, "
                          "refused_rcpt = :refused, pending_rcpt = NULL, next_attempt_utc = NULL")
               .arg(dialect().utcNow()),
           {{QStringLiteral("reply"), serverReply},
            {QStringLiteral("messageId"), messageId},
            {QStringLiteral("refused"), refused}});
}

void DeliveryLedger::markFailed(int id, const QString& error, int waitSeconds, const QString& pending,
                                const QString& refused) {
    // waitSeconds is bound as "seconds" for the utcAfterSeconds expression that sets the next
    // attempt. The error is cut to 2000 characters.
    finish(id,
           QStringLiteral("state = 'failed', last_error = :error, next_attempt_utc = %1, pending_rcpt = "
                          ":pending, refused_rcpt = :refused")
               .arg(dialect().utcAfterSeconds()),
           {{QStringLiteral("error"), error.left(2000)},
            {QStringLiteral("seconds"), waitSeconds},
            {QStringLiteral("pending"), pending},
            {QStringLiteral("refused"), refused}});
}

void DeliveryLedger::markGivenUp(int id, const QString& error, const QString& refused) {
    // With next_attempt_utc cleared and the state outside dueRetries' filter, only takeForResend
    // can bring such a row back.
    finish(id,
           QStringLiteral("state = 'given_up', last_error = :error, next_attempt_utc = NULL, refused_rcpt = "
                          ":refused"),
           {{QStringLiteral("error"), error.left(2000)}, {QStringLiteral("refused"), refused}});
}

void DeliveryLedger::markUnknown(int id, const QString& error) {
    // Leaves next_attempt_utc and the recipient columns as they were; only a person resends such a
    // row, through takeForResend.
    finish(id, QStringLiteral("state = 'unknown', last_error = :error"),
           {{QStringLiteral("error"), error.left(2000)}});
}

// Adds id and owner to the caller's values. The update applies only while the row is this copy's
// and still claimed or sending; otherwise it changes nothing, and no affected-row count is
// checked. assignments goes into the SQL verbatim, so callers pass fixed text and bind every
// value.
void DeliveryLedger::finish(int id, const QString& assignments,
                            const QList<QPair<QString, QVariant>>& values) {
    QList<QPair<QString, QVariant>> all = values;
    all.append({QStringLiteral("id"), id});
    all.append({QStringLiteral("owner"), m_owner});
    m_connection.execute(QStringLiteral("UPDATE delivery_ledger SET %1, state_since_utc = %2 WHERE id = :id "
                                        "AND owner = :owner AND state IN ('claimed', 'sending')")
                             .arg(assignments, dialect().utcNow()),
                         all);
}

// seconds is bound as -maxSeconds, so utcAfterSeconds yields "now minus maxSeconds". Example: with
// maxSeconds 600, a row whose state_since_utc is 11 minutes old is stale, and one that is 9
// minutes old is not. The sending rows are selected first so they can be returned.
QList<LedgerEntry> DeliveryLedger::sweepAbandoned(int maxSeconds) {
    const SqlDialect sql = dialect();
    const QList<QPair<QString, QVariant>> limit{{QStringLiteral("seconds"), -maxSeconds}};
    const QString stale = QStringLiteral("state_since_utc < %1").arg(sql.utcAfterSeconds());
    const QList<LedgerEntry> interrupted = select(
        QStringLiteral("WHERE state = 'sending' AND ") + stale + QStringLiteral(" ORDER BY id"), limit);
    for (const LedgerEntry& entry : interrupted)
        m_connection.execute(
            QStringLiteral(
                "UPDATE delivery_ledger SET state = 'unknown', last_error = :error, state_since_utc "
                "= %1 WHERE id = :id AND state = 'sending'")
                .arg(sql.utcNow()),
            {{QStringLiteral("error"),
              QStringLiteral("het verzenden werd onderbroken; of het bericht aankwam is niet bekend")},
             {QStringLiteral("id"), entry.id}});
    // Stale claimed rows of any owner become failed with next_attempt_utc set to now, so the next
    // dueRetries picks them up at once. attempts is not raised here. The same seconds binding from
    // limit is reused.
    m_connection.execute(
        QStringLiteral("UPDATE delivery_ledger SET state = 'failed', next_attempt_utc = %1, last_error = "
                       ":error WHERE state = 'claimed' AND ")
                .arg(sql.utcNow()) +
            stale,
        {{QStringLiteral("error"), QStringLiteral("het maken werd onderbroken")}, limit.first()});
    return interrupted;
}

// Returns a default LedgerEntry (id 0) when no row has this id.
LedgerEntry DeliveryLedger::entry(int id) {
    const QList<LedgerEntry> found = select(QStringLiteral("WHERE id = :id"), {{QStringLiteral("id"), id}});
    return found.isEmpty() ? LedgerEntry() : found.first();
}

// This covers claimed, sending, failed and unknown rows.
QList<LedgerEntry> DeliveryLedger::openEntries() {
    return select(QStringLiteral("WHERE state NOT IN ('sent', 'given_up') ORDER BY id"));
}

// Example: with a highest id of 120 and count 10, ids 111 to 120 are returned. Gaps give fewer
// than count. On an empty table COALESCE gives 0, and the condition id > -count matches nothing
// because there are no rows.
QList<LedgerEntry> DeliveryLedger::latest(int count) {
    // Portable on both databases, unlike LIMIT and TOP; ids only leave gaps after a rolled-back claim.
    return select(QStringLiteral("WHERE id > (SELECT COALESCE(MAX(id), 0) FROM delivery_ledger) - :count "
                                 "ORDER BY id DESC"),
                  {{QStringLiteral("count"), count}});
}

// tail is appended verbatim after FROM, so any value in it must be bound through values.
QList<LedgerEntry> DeliveryLedger::select(const QString& tail,
                                          const QList<QPair<QString, QVariant>>& values) {
    QSqlQuery query = m_connection.execute(
        QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM delivery_ledger ") + tail, values);
    QList<LedgerEntry> entries;
    while (query.next())
        entries.append(readEntry(query));
    return entries;
}

} // namespace zelvan::db
