#pragma once

#include "mail/CompanySettings.h"
#include "mail/ReportMail.h"
#include "mail/SendOutcome.h"

#include <QByteArray>
#include <functional>

namespace zelvan::core {
class ActivityLog;
class Clock;
} // namespace zelvan::core

namespace zelvan::mail {

class SmtpSession;

// Puts one report mail together and delivers it to the company's SMTP server.
class SmtpTransmission {
public:
    static constexpr int kMinuteMs = 60000;
    using AcceptedHandler = std::function<void(const SendOutcome&)>;

    // Every wait on the server is a number of minutes (see SmtpSession); minuteMs is the length of
    // that minute, which tests shrink.
    SmtpTransmission(core::ActivityLog& log, const core::Clock& clock, int minuteMs = kMinuteMs);

    // Called the moment the server has accepted the message, before the goodbye, so that a record of
    // the delivery never waits on the server's answer to QUIT. An error it throws is logged; the
    // message stays accepted.
    void setAcceptedHandler(AcceptedHandler handler) { m_acceptedHandler = std::move(handler); }

    // Builds the message with the PDF attached when a file exists at pdfPath, and sends it: to the
    // recipients the server takes, when it takes at least one. A failed exchange becomes one log line
    // holding the error's text alone, and so does each recipient refused in an accepted exchange. A
    // message that cannot be built (unreadable PDF, unusable address or Message-ID) throws AppError
    // to the caller before the server is contacted.
    SendOutcome send(const ReportMail& mail, const CompanySettings& company, const QString& pdfPath);

    // Port 465 is implicit TLS, which this client does not speak: with STARTTLS the submission
    // goes to port 25 instead.
    static int serverPort(const CompanySettings& company);

private:
    struct Envelope;

    void exchange(const CompanySettings& company, const Envelope& envelope, const QByteArray& message,
                  SendOutcome& outcome) const;
    void dialogue(SmtpSession& session, const CompanySettings& company, const Envelope& envelope,
                  const QByteArray& message, SendOutcome& outcome) const;
    static void sendEnvelope(SmtpSession& session, const Envelope& envelope, SendOutcome& outcome);
    void announceAcceptance(const SendOutcome& outcome) const;
    void report(const SendOutcome& outcome) const;

    core::ActivityLog& m_log;
    const core::Clock& m_clock;
    int m_minuteMs;
    AcceptedHandler m_acceptedHandler;
};

} // namespace zelvan::mail
