/*
 * Sends one report mail through a new SmtpTransmission on each call. It turns the transmission's
 * SendOutcome into a MailResult, both for the final return and for the acceptance callback that
 * fires before the session ends. A build failure raised as AppError becomes a Permanent result.
 */
#include "reports/ReportMailer.h"

#include "core/AppError.h"
#include "mail/SmtpTransmission.h"

namespace zelvan::reports {

using core::AppError;
using mail::CompanySettings;
using mail::RecipientRefusal;
using mail::ReportMail;
using mail::SendOutcome;
using mail::SmtpTransmission;

namespace {
MailResult resultOf(const SendOutcome& outcome) {
    MailResult result;
    // Checked in this order, so an accepted message is Sent even when the outcome also reports
    // refusals.
    result.kind = outcome.accepted    ? MailResult::Kind::Sent
                  : outcome.unknown   ? MailResult::Kind::Unknown
                  : outcome.transient ? MailResult::Kind::Transient
                                      : MailResult::Kind::Permanent;
    result.error = outcome.error;
    result.serverReply = outcome.serverReply;
    result.messageId = outcome.messageId;
    // Only permanent refusals go into refused; transient ones can only become pending.
    for (const RecipientRefusal& refusal : outcome.refused)
        if (!refusal.isTransient())
            result.refused << refusal.address + QStringLiteral(": ") + refusal.reply;
    // Before acceptance a passing failure tries everybody again.
    if (outcome.accepted)
        result.pending = outcome.transientlyRefused();
    return result;
}
} // namespace

MailResult ReportMailer::send(const ReportMail& mail, const CompanySettings& company, const QString& pdfPath,
                              const Accepted& accepted) const {
    SmtpTransmission transmission(m_log, m_clock, m_minuteMs);
    if (accepted)
        transmission.setAcceptedHandler(
            [&accepted](const SendOutcome& outcome) { accepted(resultOf(outcome)); });
    try {
        return resultOf(transmission.send(mail, company, pdfPath));
    } catch (const AppError& error) {
        MailResult refused;
        refused.kind = MailResult::Kind::Permanent;
        refused.error = error.message();
        return refused;
    }
}

} // namespace zelvan::reports
