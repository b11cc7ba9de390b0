#include "reports/ReportMailer.h"

#include "core/AppError.h"
#include "mail/SmtpTransmission.h"

MailResult ReportMailer::send(const ReportMail& mail, const CompanySettings& company, const QString& pdfPath,
                              const Accepted& accepted) const {
    Q_UNUSED(accepted);
    MailResult result;
    try {
        const bool sent = SmtpTransmission(m_log, m_clock).send(mail, company, pdfPath);
        result.kind = sent ? MailResult::Kind::Sent : MailResult::Kind::Transient;
        if (!sent)
            result.error = QStringLiteral("de SMTP-server nam het bericht niet aan");
    } catch (const AppError& error) {
        result.kind = MailResult::Kind::Permanent;
        result.error = error.message();
    }
    return result;
}
