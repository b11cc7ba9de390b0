#pragma once

#include "mail/SmtpTransmission.h"
#include "reports/MailResult.h"

#include <functional>

namespace zelvan::core {
class ActivityLog;
class Clock;
} // namespace zelvan::core

namespace zelvan::reports {

// Hands one report mail to the company's SMTP server and says what became of it.
class ReportMailer {
public:
    // minuteMs: the length of the minutes the SMTP waits are counted in, which tests shrink.
    ReportMailer(core::ActivityLog& log, const core::Clock& clock,
                 int minuteMs = mail::SmtpTransmission::kMinuteMs)
        : m_log(log), m_clock(clock), m_minuteMs(minuteMs) {}

    using Accepted = std::function<void(const MailResult&)>;

    // A message that cannot be built (unreadable PDF, unusable address) is a permanent failure. accepted
    // is called the moment the server has taken the message, before the goodbye.
    MailResult send(const mail::ReportMail& mail, const mail::CompanySettings& company,
                    const QString& pdfPath, const Accepted& accepted = {}) const;

private:
    core::ActivityLog& m_log;
    const core::Clock& m_clock;
    int m_minuteMs;
};

} // namespace zelvan::reports
