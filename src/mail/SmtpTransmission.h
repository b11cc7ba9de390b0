#pragma once

#include "mail/CompanySettings.h"
#include "mail/ReportMail.h"

#include <QByteArray>
#include <QStringList>

namespace zelvan::core {
class ActivityLog;
class Clock;
} // namespace zelvan::core

namespace zelvan::mail {

// Puts one report mail together and delivers it to the company's SMTP server.
class SmtpTransmission {
public:
    static constexpr int kMinuteMs = 60000;

    // Every wait on the server is a number of minutes (see SmtpSession); minuteMs is the length of
    // that minute, which tests shrink.
    SmtpTransmission(core::ActivityLog& log, const core::Clock& clock, int minuteMs = kMinuteMs);

    // Builds the message with the PDF attached when a file exists at pdfPath, and sends it.
    // A failed exchange becomes one log line holding the error's text alone; a message that cannot be
    // built (unreadable PDF, unusable address) throws AppError to the caller. True when the server took
    // the message.
    bool send(const ReportMail& mail, const CompanySettings& company, const QString& pdfPath);

    // Port 465 is implicit TLS, which this client does not speak: with STARTTLS the submission
    // goes to port 25 instead.
    static int serverPort(const CompanySettings& company);

private:
    void exchange(const CompanySettings& company, const QByteArray& sender,
                  const QList<QByteArray>& recipients, const QByteArray& message) const;

    core::ActivityLog& m_log;
    const core::Clock& m_clock;
    int m_minuteMs;
};

} // namespace zelvan::mail
