/*
 * Claims a subscription's due period with one conditional UPDATE, optionally inside a write
 * transaction that also checks and fills the delivery ledger. claim opens the connection first.
 * Without the ledger it runs only the UPDATE. With the ledger it runs the UPDATE, then the ledger
 * lookup, then the insert, committing only when the outcome is Claimed and rolling back otherwise
 * or on any exception. recordByHand skips the dates and only adds a ledger row marked by hand.
 * Every statement goes through MainConnection::execute with named bindings.
 */
#include "db/PeriodClaim.h"

#include "db/MainConnection.h"
#include "db/SqlDialect.h"

#include <QSqlQuery>

namespace zelvan::db {

namespace {
using Values = QList<QPair<QString, QVariant>>;

// Null-safe on both databases: "column = NULL" matches nothing.
QString sameAs(const SqlDialect& sql, const QString& column, const QString& parameter) {
    // On SQL Server sameAs(sql, "tra_laatste_rapport", "readLast") gives "(CONVERT(char(19),
    // tra_laatste_rapport, 120) = :readLast OR (tra_laatste_rapport IS NULL AND :readLastNull =
    // 1))". A null read time leaves the first test unknown, and the flag then matches only a null
    // column.
    return QStringLiteral("(%1 = :%2 OR (%3 IS NULL AND :%2Null = 1))")
        .arg(sql.secondsText(column), parameter, column);
}

// An empty text is stored as such: a null QString would be bound as NULL.
QVariant text(const QString& value) {
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

void bindRead(Values& values, const QString& parameter, const QDateTime& read) {
    // The format equals secondsText's output, so the match is a text comparison to the second. An
    // invalid time binds a null string and sets the flag to 1.
    values.append({parameter, read.isValid() ? QVariant(read.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                             : QVariant(QMetaType::fromType<QString>())});
    values.append({parameter + QStringLiteral("Null"), read.isValid() ? 0 : 1});
}
} // namespace

PeriodClaim::Result PeriodClaim::claim(const Request& request, bool withLedger) {
    m_connection.open();
    const SqlDialect sql(m_connection.embedded());
    // A single UPDATE is atomic by itself, so no transaction is needed here.
    if (!withLedger)
        return {moveDates(request) ? Outcome::Claimed : Outcome::TakenElsewhere, 0};
    m_connection.execute(sql.beginWrite());
    try {
        Result result;
        // The UPDATE runs first, so a copy that lost the race stops before it reads or writes the
        // ledger.
        if (!moveDates(request))
            result.outcome = Outcome::TakenElsewhere;
        else if (periodRecorded(request))
            result.outcome = Outcome::AlreadyInLedger;
        else
            result = {Outcome::Claimed, addLedgerRow(request, false)};
        // AlreadyInLedger also rolls back, which undoes the date move, so the subscription's dates
        // stay as read.
        m_connection.execute(result.outcome == Outcome::Claimed ? sql.commit() : sql.rollback());
        return result;
    } catch (...) {
        // A failing rollback is swallowed so that the original exception, not the rollback's, is
        // rethrown.
        try {
            m_connection.execute(sql.rollback());
        } catch (...) {
            // The connection that failed may be gone; then so is its transaction.
        }
        throw;
    }
}

bool PeriodClaim::moveDates(const Request& request) {
    const SqlDialect sql(m_connection.embedded());
    Values values{{QStringLiteral("lastRun"), request.lastRun},
                  {QStringLiteral("nextRun"), request.nextRun},
                  {QStringLiteral("active"), request.stillActive ? 1 : 0},
                  {QStringLiteral("id"), request.subscriptionId}};
    bindRead(values, QStringLiteral("readLast"), request.readLastRun);
    bindRead(values, QStringLiteral("readNext"), request.readNextRun);
    const QString statement =
        QStringLiteral(
            "UPDATE Transparantie SET tra_laatste_rapport = :lastRun, tra_volgende_rapport = :nextRun, "
            "tra_actief = :active WHERE tra_id = :id AND tra_actief = 1 AND ") +
        sameAs(sql, QStringLiteral("tra_laatste_rapport"), QStringLiteral("readLast")) +
        QStringLiteral(" AND ") +
        sameAs(sql, QStringLiteral("tra_volgende_rapport"), QStringLiteral("readNext"));
    // Zero rows means another copy moved the dates, or the row was switched off, changed or
    // deleted after it was read.
    return m_connection.execute(statement, values).numRowsAffected() == 1;
}

bool PeriodClaim::periodRecorded(const Request& request) {
    return m_connection
        .execute(
            QStringLiteral("SELECT 1 FROM delivery_ledger WHERE subscription_id = :id AND period = :period"),
            {{QStringLiteral("id"), request.subscriptionId},
             {QStringLiteral("period"), text(request.period)}})
        .next();
}

// recordByHand opens the connection itself because it does not go through claim.
int PeriodClaim::recordByHand(const Request& request) {
    m_connection.open();
    return addLedgerRow(request, true);
}

// The column by_hand is named only by a row sent by hand: a ledger made before it was added still takes the
// rows of the schedule.
int PeriodClaim::addLedgerRow(const Request& request, bool byHand) {
    const SqlDialect sql(m_connection.embedded());
    const Values values{{QStringLiteral("id"), request.subscriptionId},
                        {QStringLiteral("period"), text(request.period)},
                        {QStringLiteral("description"), text(request.description)},
                        {QStringLiteral("layout"), text(request.layout)},
                        {QStringLiteral("snapshot"), text(request.snapshot)},
                        {QStringLiteral("recipients"), text(request.recipients)},
                        {QStringLiteral("owner"), text(request.owner)}};
    // With byHand false the text ends "created_utc) VALUES (..., GETUTCDATE(), GETUTCDATE())".
    // With byHand true it gets ", by_hand" and ", 1" appended to the column and value lists. Both
    // timestamps come from the same %1.
    m_connection.execute(
        QStringLiteral(
            "INSERT INTO delivery_ledger (subscription_id, period, description, layout, snapshot, "
            "recipients, state, attempts, owner, state_since_utc, created_utc%2) VALUES (:id, :period, "
            ":description, :layout, :snapshot, :recipients, 'claimed', 1, :owner, %1, %1%3)")
            .arg(sql.utcNow(), byHand ? QStringLiteral(", by_hand") : QString(),
                 byHand ? QStringLiteral(", 1") : QString()),
        values);
    // The id is read back by subscription and period, and 0 is returned when no row matches.
    QSqlQuery id = m_connection.execute(
        QStringLiteral("SELECT id FROM delivery_ledger WHERE subscription_id = :id AND period = :period"),
        {{QStringLiteral("id"), request.subscriptionId}, {QStringLiteral("period"), text(request.period)}});
    return id.next() ? id.value(0).toInt() : 0;
}

// Unlike claim and recordByHand, this method does not open the connection itself.
bool PeriodClaim::subscriptionExists(int subscriptionId) {
    return m_connection
        .execute(QStringLiteral("SELECT 1 FROM Transparantie WHERE tra_id = :id"),
                 {{QStringLiteral("id"), subscriptionId}})
        .next();
}

} // namespace zelvan::db
