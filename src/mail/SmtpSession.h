#pragma once

#include "mail/SmtpReplyReader.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSslSocket>

namespace zelvan::mail {

// One SMTP connection, driven synchronously. Every wait is bounded; the replies get the waits of
// RFC 5321 section 4.5.3.2, writing may pause at most the data-block wait between two steps of
// progress. Every failure throws AppError with the server's reply or the network's own message; a
// reply that breaks the protocol, or one that comes when no command asked for it, is a failure too.
// The connection is dropped when the session is destroyed.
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
    // Upgrades the connection to TLS (after a successful STARTTLS). The certificate is not verified.
    void startTls();
    // DATA, then the message dot-stuffed and closed by "."; requires the server to accept it.
    void sendMessage(const QByteArray& message);
    // Says goodbye after an accepted message. A server that hangs up or stays silent instead has not
    // lost the message; one that answers with a refusal was out of step, which throws.
    void quit();

private:
    SmtpReply exchange(const QByteArray& line, int expectedCode, int waitMinutes);
    QByteArray clientName() const;
    int minutes(int count) const { return count * m_minuteMs; }
    void write(const QByteArray& bytes);
    SmtpReply readReply(int waitMinutes);
    void receive(const QDeadlineTimer& deadline);
    void refuseUnsolicited();
    [[noreturn]] void failWait(const QDeadlineTimer& deadline, const QString& waitingFor) const;

    QSslSocket m_socket;
    int m_minuteMs;
    SmtpReplyReader m_reader;
};

} // namespace zelvan::mail
