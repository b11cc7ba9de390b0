/*
 * Carries out deliveries a person asks for outside the schedule and hands both kinds to
 * ReportDelivery. resend takes the ledger entry for a resend before retrying it; sendNow reads the
 * subscription and its parameters, records a by-hand ledger row and delivers it. Each refusal ends
 * as NotSent with a log line.
 */
#include "reports/ManualDelivery.h"

#include "core/ActivityLog.h"
#include "core/Clock.h"
#include "db/DataModel.h"
#include "db/DeliveryLedger.h"
#include "db/PeriodClaim.h"
#include "reports/ReportParameters.h"
#include "reports/Subscription.h"

#include <QScopeGuard>

namespace zelvan::reports {

using db::DataQuery;
using db::LedgerEntry;

namespace {
// Never equal to a period of the schedule ("yyyy-MM-dd HH:mm:ss"), so a report sent by hand can never
// take the place of the period the schedule claims next.
const QString kAskedFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
} // namespace

ReportDelivery::End ManualDelivery::resend(int deliveryId, const TickInputs& inputs) {
    // takeForResend decides eligibility; false means the entry is not failed, given up or unknown.
    if (!m_parts.ledger.takeForResend(deliveryId)) {
        m_parts.log.AddLogLine(QStringLiteral(" - Levering %1 niet opnieuw verzonden: zij is niet (meer) "
                                              "mislukt, opgegeven of onbekend")
                                   .arg(deliveryId));
        return ReportDelivery::End::NotSent;
    }
    // Read after the take, so the logged attempt and the retry see the entry as taken.
    const LedgerEntry entry = m_parts.ledger.entry(deliveryId);
    m_parts.log.AddLogLine(QStringLiteral(" - Opnieuw verzenden: abonnement %1 \"%2\", periode %3, poging %4")
                               .arg(QString::number(entry.subscriptionId), entry.description, entry.period,
                                    QString::number(entry.attempts)));
    return m_parts.delivery.retry(entry, inputs);
}

ReportDelivery::End ManualDelivery::sendNow(int subscriptionId, const TickInputs& inputs) {
    // Both checks come before any query, so a ledger that cannot record a by-hand row sends
    // nothing.
    if (!m_parts.ledger.exists() || !m_parts.ledger.marksByHand()) {
        m_parts.log.AddLogLine(
            QStringLiteral(" - Nu verzenden kan niet: de tabel delivery_ledger ontbreekt of "
                           "heeft geen kolom by_hand (zie de README, \"Delivery ledger\")"));
        return ReportDelivery::End::NotSent;
    }
    DataQuery& row = m_parts.data.ADOTransparantie;
    // The guard closes the query on every exit, throws included; the first close resets it before
    // the parameter is set.
    const auto close = qScopeGuard([&row] { row.close(); });
    row.close();
    row.setParameter(QStringLiteral("Basis"), subscriptionId);
    row.open();
    if (row.eof()) {
        m_parts.log.AddLogLine(
            QStringLiteral(" - Nu verzenden: abonnement %1 bestaat niet meer").arg(subscriptionId));
        return ReportDelivery::End::NotSent;
    }
    Subscription subscription = Subscription::fromRow(row);
    // Closed as soon as the subscription is read, before the parameters query runs.
    row.close();
    subscription.parameters = readReportParameters(m_parts.data.ADOParameters, subscription.id);
    // The period recorded is now in kAskedFormat, whose T separator keeps it apart from scheduled
    // periods; the row carries the subscription as JSON, its recipients and the ledger's owner.
    const int deliveryId = m_parts.claim.recordByHand({subscription.id,
                                                       {},
                                                       {},
                                                       {},
                                                       {},
                                                       true,
                                                       m_parts.clock.now().toString(kAskedFormat),
                                                       subscription.description,
                                                       subscription.layout,
                                                       subscription.toJson(),
                                                       subscription.recipients(),
                                                       m_parts.ledger.owner()});
    m_parts.log.AddLogLine(QStringLiteral(" - Nu verzenden: abonnement %1 \"%2\", buiten het schema")
                               .arg(QString::number(subscription.id), subscription.description));
    // Delivered under the new ledger id, along the same path a tick takes.
    return m_parts.delivery.deliver(subscription, deliveryId, inputs);
}

} // namespace zelvan::reports
