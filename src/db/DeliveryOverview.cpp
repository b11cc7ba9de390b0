/*
 * Serves the deliveries tab from delivery_ledger and the Transparantie table through
 * MainConnection. rows builds a WHERE from the Filter, selects by_hand only when the column exists
 * (a constant 0 otherwise, so column 11 is always there), and lets SqlDialect::selectFirst cap the
 * row count. needingAttention counts rows in the attention states within kAttentionDays and gives
 * 0 when the table is missing. Each method opens the connection before building a SqlDialect,
 * since only then is it known which database is in use.
 */
#include "db/DeliveryOverview.h"

#include "db/DeliveryLedger.h"
#include "db/MainConnection.h"
#include "db/SqlDialect.h"

#include <QSqlQuery>

namespace zelvan::db {

namespace {
using Values = QList<QPair<QString, QVariant>>;

// The states as literals: they are the program's own words, never typed by a person.
QString stateList(const QStringList& states) {
    // Example: {"failed", "unknown"} becomes "'failed', 'unknown'". Removing apostrophes keeps a
    // state from ending its literal early.
    QStringList quoted;
    for (const QString& state : states)
        quoted << QLatin1Char('\'') + QString(state).remove(QLatin1Char('\'')) + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}
} // namespace

// These are the three states that nothing retries on its own: failed, given_up and unknown.
QStringList DeliveryOverview::attentionStates() {
    return {QStringLiteral("failed"), QStringLiteral("given_up"), QStringLiteral("unknown")};
}

// Opens first so embedded() picks the right existence query.
bool DeliveryOverview::available() {
    m_connection.open();
    return m_connection.execute(SqlDialect(m_connection.embedded()).tableExists(DeliveryLedger::table()))
        .next();
}

QList<LedgerEntry> DeliveryOverview::rows(const Filter& filter, int limit) {
    m_connection.open();
    const SqlDialect sql(m_connection.embedded());
    // Checked on every call, so a ledger that gains the column is read correctly without a
    // restart.
    const bool byHand =
        m_connection.execute(sql.columnExists(DeliveryLedger::table(), QStringLiteral("by_hand"))).next();
    // The always-true "1 = 1" keeps the WHERE valid when the filter adds nothing, and lets every
    // condition be joined with AND.
    QStringList conditions{QStringLiteral("1 = 1")};
    Values values;
    // An empty list adds no condition, which avoids the invalid "IN ()".
    if (!filter.states.isEmpty())
        conditions << QStringLiteral("state IN (%1)").arg(stateList(filter.states));
    // Any value of 0 or below selects every subscription.
    if (filter.subscriptionId > 0) {
        conditions << QStringLiteral("subscription_id = :subscription");
        values.append({QStringLiteral("subscription"), filter.subscriptionId});
    }
    // The column order must match the indexes read below. Index 11 is by_hand, or 0 for a ledger
    // without it.
    QSqlQuery query = m_connection.execute(
        sql.selectFirst(limit,
                        QStringLiteral("id, subscription_id, period, description, recipients, state, "
                                       "attempts, next_attempt_utc, last_error, pdf_path, created_utc, "
                                       "%1 FROM delivery_ledger WHERE %2 ORDER BY id DESC")
                            .arg(byHand ? QStringLiteral("by_hand") : QStringLiteral("0"),
                                 conditions.join(QStringLiteral(" AND ")))),
        values);
    QList<LedgerEntry> entries;
    while (query.next()) {
        LedgerEntry entry;
        entry.id = query.value(0).toInt();
        entry.subscriptionId = query.value(1).toInt();
        entry.period = query.value(2).toString();
        entry.description = query.value(3).toString();
        entry.recipients = query.value(4).toString();
        entry.state = query.value(5).toString();
        entry.attempts = query.value(6).toInt();
        entry.nextAttemptUtc = DeliveryLedger::timeText(query.value(7));
        entry.lastError = query.value(8).toString();
        entry.pdfPath = query.value(9).toString();
        entry.createdUtc = DeliveryLedger::timeText(query.value(10));
        // Any nonzero value counts as asked for by hand.
        entry.byHand = query.value(11).toInt() != 0;
        entries.append(entry);
    }
    return entries;
}

// A subscription counts as active only when tra_actief is exactly 1.
QList<DeliveryOverview::SubscriptionName> DeliveryOverview::subscriptions(int company) {
    QSqlQuery query =
        m_connection.execute(QStringLiteral("SELECT tra_id, tra_omschrijving, tra_actief FROM "
                                            "Transparantie WHERE tra_bdr_id = :company ORDER BY "
                                            "tra_id"),
                             {{QStringLiteral("company"), company}});
    QList<SubscriptionName> names;
    while (query.next())
        names.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt() == 1});
    return names;
}

// available() also opens the connection, so embedded() below is already correct.
int DeliveryOverview::needingAttention() {
    if (!available())
        return 0;
    const SqlDialect sql(m_connection.embedded());
    // The negative seconds reach back 7 × 24 × 3600 = 604800 seconds, and only rows that entered
    // their state after that moment are counted.
    QSqlQuery query = m_connection.execute(
        QStringLiteral("SELECT COUNT(*) FROM delivery_ledger WHERE state IN (%1) AND state_since_utc > %2")
            .arg(stateList(attentionStates()), sql.utcAfterSeconds()),
        {{QStringLiteral("seconds"), -kAttentionDays * 24 * 3600}});
    // If no row comes back, the count is 0.
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace zelvan::db
