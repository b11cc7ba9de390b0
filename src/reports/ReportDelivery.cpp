/*
 * Carries one report delivery from the PDF to a recorded outcome. deliver() starts an Attempt
 * fresh and retry() rebuilds one from a ledger entry. Both hand it to attempt(), which reuses an
 * unchanged kept PDF or exports a new one, then composes the mail and sends it; the Attempt is the
 * only state these steps share. Acceptance is written through recordAccepted. A passing failure
 * gets a wait from inputs.waits, and an unknown outcome is marked and left alone. A lasting
 * failure, or the last attempt, gives the delivery up, cleans up and mails a notice. With
 * deliveryId 0 every ledger call is skipped and the report is made and mailed once.
 */
#include "reports/ReportDelivery.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/AsciiLetters.h"
#include "core/Clock.h"
#include "db/DeliveryLedger.h"
#include "reports/ReportMailer.h"
#include "reports/ReportRun.h"
#include "reports/Subscription.h"
#include "reports/TickInputs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

namespace zelvan::reports {

using core::errorMessage;
using core::lowerAsciiLetters;
using db::LedgerEntry;
using mail::MailAddress;
using mail::ReportMail;

namespace {
// Returns the lowercase hex SHA-256 of the file's bytes, or an empty string when the file cannot
// be opened for reading.
QString sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Stores the letter's lines as a compact JSON array of strings. letterLines turns that text back
// into the same list, so a retry mails the letter that the first attempt composed.
QString letterJson(const QStringList& lines) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

QStringList letterLines(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).toVariant().toStringList();
}

QString joinedRefusals(const QString& earlier, const QStringList& refused) {
    QStringList all = earlier.isEmpty() ? QStringList() : earlier.split(QLatin1Char('\n'));
    all.append(refused);
    return all.join(QLatin1Char('\n'));
}

// Made once per delivery, from its ledger id and the sender's domain.
QString newMessageId(int deliveryId, const QString& postmaster) {
    const QString domain = postmaster.section(QLatin1Char('@'), 1).trimmed();
    return QStringLiteral("<levering.%1.%2@%3>")
        .arg(QString::number(deliveryId), QUuid::createUuid().toString(QUuid::Id128),
             domain.isEmpty() ? QStringLiteral("zelvan.invalid") : domain);
}

QList<MailAddress> onlyThese(const QList<MailAddress>& recipients, const QString& addresses) {
    QSet<QString> wanted;
    for (const QString& address : addresses.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        wanted.insert(address.trimmed().toLower());
    QList<MailAddress> kept;
    for (const MailAddress& recipient : recipients)
        if (wanted.contains(recipient.address.trimmed().toLower()))
            kept.append(recipient);
    return kept;
}
} // namespace

// The state that one attempt carries between its steps. retry() seeds it from the ledger;
// deliver() leaves everything but the subscription and deliveryId at their defaults.
struct ReportDelivery::Attempt {
    Subscription subscription;
    int deliveryId = 0;
    // Starts at 1 for a first delivery. inputs.waits.after(attempts) decides whether a next
    // attempt remains.
    int attempts = 1;
    bool retrying = false;
    QString reportPdf; // where the report is written: tra_locatie_pdf or the export folder
    QString keptPdf;   // the delivery's own copy
    QString keptSha256;
    QString mailedPdf;
    // The letter lines as JSON, read from the ledger. When set, prepareMail uses them in place of
    // the freshly composed letter.
    QString storedLetter;
    QString messageId; // kept for every attempt, so that a receiver can tell a repeat
    QString pending;   // with a retry after a temporary refusal: the recipients still to reach
    // Permanent refusals as newline-joined "address: reply" lines. They are gathered across
    // attempts and passed with every failed, sent or given-up mark.
    QString refused;
    ReportMail mail;

    // deliveryId 0 means there is no ledger, and every ledger write below is guarded by this
    // check.
    bool ledger() const { return deliveryId > 0; }
};

// Example: programFolder "C:/Zelvan/", delivery 42 and pdf "D:/Out/Omzet.pdf" give
// "C:/Zelvan/Export/Levering-42/Omzet.pdf". This relies on programFolder ending in "/".
QString ReportDelivery::keptPdfPath(const QString& programFolder, int deliveryId, const QString& pdf) {
    return programFolder + QStringLiteral("Export/Levering-%1/").arg(deliveryId) + QFileInfo(pdf).fileName();
}

ReportDelivery::End ReportDelivery::deliver(const Subscription& subscription, int deliveryId,
                                            const TickInputs& inputs) {
    Attempt attempt;
    attempt.subscription = subscription;
    attempt.deliveryId = deliveryId;
    return this->attempt(attempt, inputs);
}

ReportDelivery::End ReportDelivery::retry(const LedgerEntry& entry, const TickInputs& inputs) {
    Attempt attempt;
    // The subscription comes from the snapshot stored with the ledger entry, not from the current
    // row.
    attempt.subscription = Subscription::fromJson(entry.snapshot);
    attempt.deliveryId = entry.id;
    attempt.attempts = entry.attempts;
    attempt.retrying = true;
    attempt.keptPdf = entry.pdfPath;
    attempt.keptSha256 = entry.pdfSha256;
    attempt.storedLetter = entry.letter;
    attempt.messageId = entry.messageId;
    attempt.pending = entry.pendingRecipients;
    attempt.refused = entry.refusedRecipients;
    return this->attempt(attempt, inputs);
}

ReportDelivery::End ReportDelivery::attempt(Attempt& attempt, const TickInputs& inputs) {
    // Worked out on every attempt, even when a kept PDF is reused, because keepPdf copies from
    // this path and cleanUp may delete the file there.
    attempt.reportPdf = ReportRun::pdfPath(m_parts.programFolder, attempt.subscription.pdfLocation,
                                           attempt.subscription.layout);
    // The report is exported again only when no usable kept PDF exists. A layout that fails to
    // load counts as lasting and gives up at once; any other export failure may be retried.
    if (!preparePdf(attempt)) {
        const ReportRun::Export made = m_parts.run.exportPdf(attempt.subscription, attempt.reportPdf);
        if (made.made != ReportRun::Made::Yes)
            return failed(attempt, made.reason, made.made == ReportRun::Made::LayoutNotLoaded, inputs);
        keepPdf(attempt);
    }
    try {
        prepareMail(attempt, inputs);
    } catch (const std::exception& error) {
        // failed() writes its log line only when there is a ledger, so without one the error is
        // logged here or not at all. A compose failure is never treated as lasting.
        if (!attempt.ledger())
            m_parts.log.logFailure(error);
        return failed(attempt, errorMessage(error), false, inputs);
    }
    return sendMail(attempt, inputs);
}

// A retry mails the PDF its first attempt made, as long as it is there unchanged.
bool ReportDelivery::preparePdf(Attempt& attempt) {
    // A missing path, a missing file or a changed hash sends attempt() back to exporting.
    if (!attempt.retrying || attempt.keptPdf.isEmpty() || !QFileInfo(attempt.keptPdf).isFile() ||
        sha256Of(attempt.keptPdf) != attempt.keptSha256)
        return false;
    attempt.mailedPdf = attempt.keptPdf;
    return true;
}

void ReportDelivery::keepPdf(Attempt& attempt) {
    // The fresh export at the report path is the file that gets mailed, not the copy.
    attempt.mailedPdf = attempt.reportPdf;
    if (!attempt.ledger())
        return;
    const QString kept = keptPdfPath(m_parts.programFolder, attempt.deliveryId, attempt.reportPdf);
    QDir().mkpath(QFileInfo(kept).path());
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier attempt is
    // removed first.
    QFile::remove(kept);
    // Without a copy a later attempt makes the report again.
    if (QFile::copy(attempt.reportPdf, kept))
        m_parts.ledger.recordPdf(attempt.deliveryId, kept, sha256Of(kept));
}

void ReportDelivery::prepareMail(Attempt& attempt, const TickInputs& inputs) {
    // Subject, sender and recipients are composed anew on each attempt from the subscription the
    // attempt holds. Only the letter body is swapped for the stored one.
    attempt.mail =
        m_parts.run.compose(attempt.subscription, inputs.company, attempt.mailedPdf, inputs.version);
    if (!attempt.storedLetter.isEmpty())
        attempt.mail.letter = letterLines(attempt.storedLetter);
    // On the first attempt with a ledger, the message id is made and stored together with the
    // letter before anything is sent, so every later attempt reuses both. Without a ledger the id
    // stays empty.
    if (attempt.ledger() && attempt.messageId.isEmpty()) {
        attempt.messageId = newMessageId(attempt.deliveryId, inputs.company.Postmaster);
        m_parts.ledger.recordLetter(attempt.deliveryId, letterJson(attempt.mail.letter), attempt.messageId);
    }
    attempt.mail.messageId = attempt.messageId;
    // The letter still names everybody; only those refused for now are given to the server again.
    if (!attempt.pending.isEmpty())
        attempt.mail.envelopeRecipients = onlyThese(attempt.mail.recipients, attempt.pending);
}

ReportDelivery::End ReportDelivery::sendMail(Attempt& attempt, const TickInputs& inputs) {
    m_parts.log.AddLogLine(QStringLiteral(" - Verzenden rapport gestart ") + attempt.mailedPdf);
    // Processes pending events so the log line can be shown before the send starts.
    QCoreApplication::processEvents();
    // When the ledger does not move this delivery into sending, the attempt ends as NotSent, with
    // nothing mailed and nothing marked.
    if (attempt.ledger() && !m_parts.ledger.startSending(attempt.deliveryId))
        return End::NotSent;
    bool recorded = false;
    // Written the moment the server has the message: a copy stopped while waiting for the goodbye must
    // not leave it looking unsent.
    const auto accepted = [this, &attempt, &inputs, &recorded](const MailResult& result) {
        // recorded tells the code after send() whether acceptance was already written, so that it
        // is written only once.
        recorded = true;
        recordAccepted(attempt, result, inputs);
    };
    const MailResult result = m_parts.mailer.send(attempt.mail, inputs.company, attempt.mailedPdf, accepted);
    // Sent also covers a message accepted while some recipients were refused for now
    // (result.pending). Unknown is neither retried nor cleaned up. A refusal before acceptance
    // adds its permanent refusals to the list; Permanent then gives up, and Transient waits if
    // waits are left.
    switch (result.kind) {
    case MailResult::Kind::Sent:
        break;
    case MailResult::Kind::Unknown:
        return unknown(attempt, result.error);
    case MailResult::Kind::Transient:
    case MailResult::Kind::Permanent:
        attempt.refused = joinedRefusals(attempt.refused, result.refused);
        return failed(attempt, result.error, result.kind == MailResult::Kind::Permanent, inputs);
    }
    // Without a ledger there is no retry, so recipients refused for now are not tried again.
    if (!attempt.ledger()) {
        cleanUp(attempt, true, inputs);
        return End::Sent;
    }
    // Reached only when the mailer never called accepted.
    if (!recorded) {
        try {
            recordAccepted(attempt, result, inputs);
        } catch (const std::exception& error) {
            // The server has the message: a bookkeeping error must never send it again.
            m_parts.log.AddLogLine(
                QStringLiteral(" - Rapport verzonden, maar niet als verzonden vastgelegd: ") +
                errorMessage(error));
        }
    }
    // This is the same wait that recordAccepted used. When it stored pending recipients with a
    // wait, the delivery ends as WillRetry and cleanUp is skipped, so the kept PDF stays for the
    // next attempt. With no wait left, those recipients were already counted as refused and the
    // delivery ends as sent.
    const std::optional<int> wait = inputs.waits.after(attempt.attempts);
    if (!result.pending.isEmpty() && wait) {
        logRetry(attempt.subscription,
                 QStringLiteral("tijdelijk geweigerd: ") + result.pending.join(QStringLiteral(", ")), *wait);
        return End::WillRetry;
    }
    cleanUp(attempt, true, inputs);
    return End::Sent;
}

// The delivery counts as sent to every recipient that took it; one refused for now is tried again alone,
// as long as waits are left, and is counted among the refused after the last.
void ReportDelivery::recordAccepted(Attempt& attempt, const MailResult& result, const TickInputs& inputs) {
    if (!attempt.ledger())
        return;
    // With a wait left, the pending recipients are stored and the delivery is marked failed. With
    // none left, each pending address is added as a refused line and the delivery is marked sent.
    const std::optional<int> wait = inputs.waits.after(attempt.attempts);
    QStringList refused = result.refused;
    if (!wait)
        for (const QString& address : result.pending)
            refused << address + QStringLiteral(": tijdelijk geweigerd, geen poging meer over");
    // attempt.refused is updated in place, so whichever mark follows writes the whole list.
    attempt.refused = joinedRefusals(attempt.refused, refused);
    if (!result.pending.isEmpty() && wait) {
        // Stored ';'-joined, the form onlyThese splits on the next attempt.
        attempt.pending = result.pending.join(QLatin1Char(';'));
        m_parts.ledger.markFailed(attempt.deliveryId,
                                  QStringLiteral("tijdelijk geweigerd: ") +
                                      result.pending.join(QStringLiteral(", ")),
                                  *wait, attempt.pending, attempt.refused);
        return;
    }
    m_parts.ledger.markSent(attempt.deliveryId, result.serverReply, result.messageId, attempt.refused);
}

// No retry and no clean-up follow, so the kept PDF and the report file stay where they are.
ReportDelivery::End ReportDelivery::unknown(const Attempt& attempt, const QString& error) {
    if (attempt.ledger())
        m_parts.ledger.markUnknown(attempt.deliveryId, error);
    m_parts.log.AddLogLine(
        QStringLiteral(" - Verzending onbekend: abonnement %1 \"%2\", periode %3: %4; ga na of "
                       "het rapport aankwam")
            .arg(QString::number(attempt.subscription.id), attempt.subscription.description,
                 attempt.subscription.period(), error));
    return End::Unknown;
}

// wait is in seconds. At 14:05, a wait of 900 logs a next attempt after 14:20.
void ReportDelivery::logRetry(const Subscription& subscription, const QString& error, int wait) {
    m_parts.log.AddLogLine(
        QStringLiteral(" - Rapport niet verzonden: abonnement %1 \"%2\", nieuwe poging na %3: %4")
            .arg(QString::number(subscription.id), subscription.description,
                 m_parts.clock.now().addSecs(wait).toString(QStringLiteral("HH:mm")), error));
}

ReportDelivery::End ReportDelivery::failed(const Attempt& attempt, const QString& error, bool lasting,
                                           const TickInputs& inputs) {
    if (!attempt.ledger())
        return End::NotSent;
    // A lasting failure gets no wait, so it gives up even when waits are left.
    const std::optional<int> wait = lasting ? std::nullopt : inputs.waits.after(attempt.attempts);
    const Subscription& subscription = attempt.subscription;
    if (wait) {
        // pending and refused are stored with the failure, so the next attempt addresses the
        // recipients still owed and carries the refusals forward.
        m_parts.ledger.markFailed(attempt.deliveryId, error, *wait, attempt.pending, attempt.refused);
        m_parts.log.AddLogLine(
            QStringLiteral(" - Rapport niet verzonden: abonnement %1 \"%2\", nieuwe poging na %3: %4")
                .arg(QString::number(subscription.id), subscription.description,
                     m_parts.clock.now().addSecs(*wait).toString(QStringLiteral("HH:mm")), error));
        return End::WillRetry;
    }
    // cleanUp gets sent false here, so only the kept copy's folder is removed and the report file
    // stays.
    m_parts.ledger.markGivenUp(attempt.deliveryId, error, attempt.refused);
    m_parts.log.AddLogLine(
        QStringLiteral(" - Rapport opgegeven: abonnement %1 \"%2\", periode %3: %4")
            .arg(QString::number(subscription.id), subscription.description, subscription.period(), error));
    cleanUp(attempt, false, inputs);
    notifyPostmaster(attempt, error, inputs);
    return End::GivenUp;
}

void ReportDelivery::cleanUp(const Attempt& attempt, bool sent, const TickInputs& inputs) {
    // Removes the whole Levering-<id> folder on every outcome that reaches cleanUp, sent or given
    // up.
    if (attempt.ledger())
        QDir(QFileInfo(keptPdfPath(m_parts.programFolder, attempt.deliveryId, attempt.reportPdf)).path())
            .removeRecursively();
    const QString pdf = attempt.reportPdf;
    // After a later attempt the file at the report's path may already be another period's report.
    const bool mailedThisFile = attempt.mailedPdf == pdf || sha256Of(pdf) == attempt.keptSha256;
    // The report file is deleted only after a send, with deleteAfterSending on, when the file
    // exists and is the one that was mailed.
    if (!sent || !inputs.deleteAfterSending || !QFileInfo(pdf).isFile() || !mailedThisFile)
        return;
    m_parts.log.AddLogLine(QStringLiteral(" - Opruimen rapport gestart ") +
                           lowerAsciiLetters(QFileInfo(pdf).fileName()));
    QCoreApplication::processEvents();
    QFile::remove(pdf);
}

void ReportDelivery::notifyPostmaster(const Attempt& attempt, const QString& reason,
                                      const TickInputs& inputs) {
    const Subscription& subscription = attempt.subscription;
    ReportMail notice;
    notice.subject = QStringLiteral("Rapport niet verzonden: ") + subscription.description;
    notice.sender = {inputs.company.CompanyName, inputs.company.Postmaster.trimmed()};
    // inputs.noticeAddress may hold several addresses. When parsing yields none, the notice is not
    // sent and only a log line is written.
    notice.recipients = MailAddress::parseList(inputs.noticeAddress);
    // Description, recipients and reason are HTML-escaped because the letter is HTML.
    notice.letter = QStringList{
        QStringLiteral("Het rapport <b>%1</b> (abonnement %2) is niet verzonden en wordt niet opnieuw "
                       "geprobeerd.<br>")
            .arg(subscription.description.toHtmlEscaped(), QString::number(subscription.id)),
        QStringLiteral("Periode: %1<br>").arg(subscription.period()),
        QStringLiteral("Ontvangers: %1<br>").arg(subscription.recipients().toHtmlEscaped()),
        QStringLiteral("Reden: %1<br>").arg(reason.toHtmlEscaped())};
    if (notice.recipients.isEmpty()) {
        m_parts.log.AddLogLine(
            QStringLiteral(" - Geen postmaster-adres: niemand is gemeld dat het rapport is opgegeven"));
        return;
    }
    // Sent with no PDF and no acceptance callback. A failure is only logged, and the notice is
    // never retried.
    const MailResult sent = m_parts.mailer.send(notice, inputs.company, QString());
    if (sent.kind != MailResult::Kind::Sent)
        m_parts.log.AddLogLine(QStringLiteral(" - Melding aan de postmaster niet verzonden: ") + sent.error);
}

} // namespace zelvan::reports
