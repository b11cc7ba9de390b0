/*
 * Does one tick's delivery work. run() first compares the database server's clock with this
 * computer's and halts on too large a gap. With the delivery ledger present, it logs sendings left
 * unfinished and retries the due entries it can take. It then reads the due subscriptions, claims
 * each period and delivers it. A stop request is checked before each retry and each claim; once
 * seen it stays set in the Result, which also counts deliveries run and mailed.
 */
#include "reports/ReportTick.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/Clock.h"
#include "db/DataModel.h"
#include "db/DeliveryLedger.h"
#include "db/MainConnection.h"
#include "db/PeriodClaim.h"
#include "reports/ReportParameters.h"
#include "reports/Subscription.h"
#include "reports/TickInputs.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlQuery>

namespace zelvan::reports {

using core::errorMessage;
using db::DataQuery;
using db::LedgerEntry;
using db::PeriodClaim;

namespace {
// The program serves one company.
constexpr int kCompany = 1;

// The driver may give a date-time or text. Text is cut to its first 19 characters, which drops any
// fraction of a second, and a value that does not parse gives an invalid time.
QDateTime serverTime(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString subscriptionName(const Subscription& subscription) {
    return QStringLiteral("abonnement %1 \"%2\"")
        .arg(QString::number(subscription.id), subscription.description);
}
} // namespace

ReportTick::Result ReportTick::run(const TickInputs& inputs) {
    Result result;
    if (!clocksAgree()) {
        result.halted = true;
        return result;
    }
    const bool withLedger = ledgerPresent();
    if (withLedger)
        retryDue(inputs, result);
    if (!stopping(result))
        claimDue(withLedger, inputs, result);
    return result;
}

// Both are local times: the server's getdate() against this computer's clock.
bool ReportTick::clocksAgree() {
    QSqlQuery query = m_parts.connection.execute(QStringLiteral("SELECT getdate()"));
    const QDateTime server = query.next() ? serverTime(query.value(0)) : QDateTime();
    const QDateTime here = m_parts.clock.now();
    // An unreadable server time does not stop the tick. Otherwise the gap counts in either
    // direction.
    if (!server.isValid() || qAbs(here.secsTo(server)) <= kClockToleranceSeconds)
        return true;
    const QString format = QStringLiteral("dd-MM-yyyy HH:mm");
    m_parts.log.AddLogLine(
        QStringLiteral(" - De klok van deze computer (%1) en die van de databaseserver (%2) "
                       "verschillen meer dan 26 uur: er wordt geen rapport verzonden")
            .arg(here.toString(format), server.toString(format)));
    return false;
}

bool ReportTick::ledgerPresent() {
    if (m_parts.ledger.exists())
        return true;
    // Logged once per ReportTick, so later ticks deliver without a ledger quietly. The script
    // named depends on whether the connection is embedded.
    if (!m_missingLedgerLogged) {
        m_missingLedgerLogged = true;
        m_parts.log.AddLogLine(
            QStringLiteral(
                " - De tabel delivery_ledger ontbreekt: een rapport dat niet verzonden kon worden, "
                "wordt niet opnieuw geprobeerd. %1 voegt haar toe")
                .arg(m_parts.connection.embedded()
                         ? QStringLiteral("sql/add-delivery-ledger-sqlite.sql")
                         : QStringLiteral("sql/add-delivery-ledger-sqlserver.sql")));
    }
    return false;
}

void ReportTick::retryDue(const TickInputs& inputs, Result& result) {
    // Entries the ledger reports as abandoned are only logged for a person to check; they are not
    // retried here.
    for (const LedgerEntry& entry : m_parts.ledger.sweepAbandoned(kAbandonedAfterSeconds))
        m_parts.log.AddLogLine(
            QStringLiteral(" - Verzending onbekend: abonnement %1 \"%2\", periode %3 werd "
                           "onderbroken; ga na of het rapport aankwam")
                .arg(QString::number(entry.subscriptionId), entry.description, entry.period));
    for (const auto& [id, attempts] : m_parts.ledger.dueRetries()) {
        // Checked before the take, so an entry taken for a retry is always attempted.
        if (stopping(result))
            return;
        // When takeForRetry declines the id and attempt count, the entry is skipped and not
        // counted in run.
        if (!m_parts.ledger.takeForRetry(id, attempts))
            continue;
        ++result.run;
        // The entry is read again after the take, so the retry works on what the ledger holds now.
        count(m_parts.delivery.retry(m_parts.ledger.entry(id), inputs), result);
        QCoreApplication::processEvents();
    }
}

void ReportTick::claimDue(bool withLedger, const TickInputs& inputs, Result& result) {
    DataQuery& due = m_parts.data.ADOTransparanties;
    const auto close = qScopeGuard([&due] { due.close(); });
    due.close();
    due.setParameter(QStringLiteral("Bedrijf"), kCompany);
    due.open();
    QList<Subscription> subscriptions;
    // All due rows are read into a list and the dataset is closed before the first claim, so no
    // delivery runs while it is open.
    for (due.first(); !due.eof(); due.next())
        subscriptions.append(Subscription::fromRow(due));
    due.close();
    for (Subscription& subscription : subscriptions) {
        // Checked before the claim: a period is claimed only by a tick that goes on to deliver it.
        if (stopping(result) || !claimAndDeliver(subscription, withLedger, inputs, result))
            return;
        QCoreApplication::processEvents();
    }
}

// False when the walk must end: the database could not take the claim, so the rest waits for the next
// tick.
bool ReportTick::claimAndDeliver(Subscription& subscription, bool withLedger, const TickInputs& inputs,
                                 Result& result) {
    PeriodClaim::Result claimed;
    try {
        // Reading the parameters and claiming share one catch. A failure in either halts the tick,
        // counts one run with nothing sent, and ends the walk.
        subscription.parameters = readReportParameters(m_parts.data.ADOParameters, subscription.id);
        const QDate today = m_parts.clock.today();
        // The claim carries the current run dates and the after-today run dates, the repeat flag
        // (not runOnce), the subscription snapshot that retry later reads, and the ledger's owner.
        claimed = m_parts.claim.claim({subscription.id, subscription.lastRun, subscription.nextRun,
                                       subscription.lastRunAfter(today), subscription.nextRunAfter(today),
                                       !subscription.runOnce, subscription.period(), subscription.description,
                                       subscription.layout, subscription.toJson(), subscription.recipients(),
                                       m_parts.ledger.owner()},
                                      withLedger);
    } catch (const std::exception& error) {
        ++result.run;
        result.halted = true;
        m_parts.log.AddLogLine(QStringLiteral(" - Rapport niet geclaimd, niets verzonden: %1: %2")
                                   .arg(subscriptionName(subscription), errorMessage(error)));
        return false;
    }
    // Every outcome keeps the walk going; only Claimed delivers and counts a run.
    switch (claimed.outcome) {
    case PeriodClaim::Outcome::Claimed:
        ++result.run;
        count(m_parts.delivery.deliver(subscription, claimed.deliveryId, inputs), result);
        break;
    case PeriodClaim::Outcome::TakenElsewhere:
        // A period taken elsewhere is silent unless the subscription no longer exists.
        if (!m_parts.claim.subscriptionExists(subscription.id))
            m_parts.log.AddLogLine(QStringLiteral(" - Rapport niet verzonden: %1 bestaat niet meer")
                                       .arg(subscriptionName(subscription)));
        break;
    case PeriodClaim::Outcome::AlreadyInLedger:
        m_parts.log.AddLogLine(
            QStringLiteral(" - Rapport niet opnieuw verzonden: %1, periode %2 staat al in het "
                           "leveringsregister (tra_dagen %3 schuift de datum niet op)")
                .arg(subscriptionName(subscription), subscription.period(),
                     QString::number(subscription.days)));
        break;
    }
    return true;
}

bool ReportTick::stopping(Result& result) const {
    // stopRequested may be empty. Once stopped is set, it stays set for the rest of the tick.
    if (m_parts.stopRequested && m_parts.stopRequested())
        result.stopped = true;
    return result.stopped;
}

void ReportTick::count(ReportDelivery::End end, Result& result) {
    // Only Sent counts as mailed; WillRetry, GivenUp, Unknown and NotSent do not.
    if (end == ReportDelivery::End::Sent)
        ++result.mailed;
}

} // namespace zelvan::reports
