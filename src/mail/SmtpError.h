#pragma once

#include "core/AppError.h"
#include "mail/SmtpReply.h"

namespace zelvan::mail {

// A failed step of the SMTP exchange, with what it tells about trying the message again.
class SmtpError : public core::AppError {
public:
    enum class Verdict {
        Transient, // may pass by itself: the network, a time-out, TLS, a 4xx reply
        Permanent, // stays so until a person acts: a 5xx reply, the settings
        Unknown,   // the message was written but its verdict never came
    };

    SmtpError(const QString& message, Verdict verdict, bool serverListening)
        : core::AppError(message), m_verdict(verdict), m_serverListening(serverListening) {}

    // A refusal in reply to a command: 4xx transient, 5xx permanent. A reply that answers no
    // command of ours (2xx, 3xx) means the dialogue is out of step.
    static SmtpError refusal(const SmtpReply& reply);
    // The connection broke, went silent or could not be made.
    static SmtpError connection(const QString& message) { return {message, Verdict::Transient, false}; }

    Verdict verdict() const { return m_verdict; }
    // Whether the server still waits for our next command, so a QUIT can end the dialogue politely.
    bool serverListening() const { return m_serverListening; }

private:
    Verdict m_verdict;
    bool m_serverListening;
};

} // namespace zelvan::mail
