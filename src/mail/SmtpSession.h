#pragma once

#include "mail/SmtpReplyReader.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSslSocket>

namespace zelvan::mail {

// One SMTP connection, driven synchronously. Every wait is bounded; the replies get the waits of
// RFC 5321 section 4.5.3.2, writing may pause at most the data-block wait between two steps of
// progress. Every failure throws SmtpError with the server's reply or the network's own message; a
// reply that breaks the protocol throws AppError, and so does one that comes when no command asked
// for it. The connection is dropped when the session is destroyed.
class SmtpSession {
public:
    // minuteMs is the length of the minute the waits are counted in; tests shrink it.
    explicit SmtpSession(int minuteMs);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Connects and reads the server's greeting.
    void open(const QString& host, quint16 port);
    // EHLO, or HELO when the server refuses EHLO; returns the accepted reply.
    SmtpReply greet();
    // Sends one command line and requires the given reply code.
    SmtpReply command(const QByteArray& line, int expectedCode);
    // RCPT TO for one address. Returns the reply whether it takes the address or refuses it with a
    // 4xx or 5xx; a 421 (the server leaves) or a reply out of step throws.
    SmtpReply recipient(const QByteArray& address);
    // STARTTLS and the TLS handshake. The certificate is not verified.
    void startTls();
    // DATA, then the message dot-stuffed and closed by "."; returns the server's acceptance. Once the
    // whole message is written, a failure to hear the verdict throws SmtpError with Verdict::Unknown.
    SmtpReply sendMessage(const QByteArray& message);
    // Says goodbye and waits a few seconds for the answer. Best effort: whatever the server answers,
    // or if it answers nothing, the dialogue is over.
    void quit();

private:
    SmtpReply exchange(const QByteArray& line, int expectedCode, int waitMs);
    SmtpReply verdictOnMessage();
    QByteArray clientName() const;
    int minutes(int count) const { return count * m_minuteMs; }
    void write(const QByteArray& bytes);
    SmtpReply readReply(int waitMs);
    void receive(const QDeadlineTimer& deadline);
    void refuseUnsolicited();
    [[noreturn]] void failWait(const QDeadlineTimer& deadline, const QString& waitingFor) const;

    QSslSocket m_socket;
    QString m_target; // "host:port", for the messages
    int m_minuteMs;
    SmtpReplyReader m_reader;
};

} // namespace zelvan::mail
