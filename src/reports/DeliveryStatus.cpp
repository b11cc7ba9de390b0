/*
 * Renders the delivery ledger as text for the status command: a count and one line per open
 * delivery, then the latest kLatest deliveries. The result tells whether any open delivery is
 * failed or unknown. line builds each entry's text and stateName gives the ledger's states Dutch
 * words.
 */
#include "reports/DeliveryStatus.h"

#include "db/DeliveryLedger.h"

#include <QTextStream>

namespace zelvan::reports {

using db::LedgerEntry;

namespace {
// A failed entry on attempt 3 reads like "... periode P: mislukt (poging 3, volgende T): error".
QString line(const LedgerEntry& entry) {
    QString text =
        QStringLiteral("%1 levering %2, abonnement %3 \"%4\", periode %5: %6")
            .arg(entry.stateSinceUtc, QString::number(entry.id), QString::number(entry.subscriptionId),
                 entry.description, entry.period, DeliveryStatus::stateName(entry.state));
    text += QStringLiteral(" (poging %1").arg(entry.attempts);
    // The next attempt time is shown only for failed entries.
    if (entry.state == QLatin1String("failed"))
        text += QStringLiteral(", volgende %1").arg(entry.nextAttemptUtc);
    if (!entry.messageId.isEmpty())
        text += QStringLiteral(", Message-ID %1").arg(entry.messageId);
    text += QLatin1Char(')');
    // The last error is shown for every state but sent.
    if (entry.state != QLatin1String("sent") && !entry.lastError.isEmpty())
        text += QStringLiteral(": ") + entry.lastError;
    if (!entry.refusedRecipients.isEmpty())
        text += QStringLiteral("; geweigerd: ") +
                QString(entry.refusedRecipients).replace(QLatin1Char('\n'), QStringLiteral("; "));
    // Newlines from replies or errors are flattened, so each entry stays one output line.
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

QString DeliveryStatus::stateName(const QString& state) {
    static const QHash<QString, QString> names{{QStringLiteral("claimed"), QStringLiteral("in de maak")},
                                               {QStringLiteral("sending"), QStringLiteral("wordt verzonden")},
                                               {QStringLiteral("sent"), QStringLiteral("verzonden")},
                                               {QStringLiteral("failed"), QStringLiteral("mislukt")},
                                               {QStringLiteral("given_up"), QStringLiteral("opgegeven")},
                                               {QStringLiteral("unknown"), QStringLiteral("onbekend")}};
    // A state without a name comes back unchanged.
    return names.value(state, state);
}

bool DeliveryStatus::print(db::DeliveryLedger& ledger, QTextStream& out) {
    if (!ledger.exists()) {
        out << "De database heeft geen tabel delivery_ledger: er is niets bekend over verzonden rapporten.\n";
        // A missing ledger counts as not healthy.
        return false;
    }
    bool healthy = true;
    const QList<LedgerEntry> open = ledger.openEntries();
    out << "Open leveringen (tijden in UTC): " << open.size() << '\n';
    for (const LedgerEntry& entry : open) {
        out << "  " << line(entry) << '\n';
        // Only open entries decide health; the latest list does not.
        healthy =
            healthy && entry.state != QLatin1String("failed") && entry.state != QLatin1String("unknown");
    }
    out << "Laatste leveringen:\n";
    for (const LedgerEntry& entry : ledger.latest(kLatest))
        out << "  " << line(entry) << '\n';
    return healthy;
}

} // namespace zelvan::reports
