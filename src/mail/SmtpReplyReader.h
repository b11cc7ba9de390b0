#pragma once

#include "mail/SmtpReply.h"

#include <QByteArray>
#include <optional>

namespace zelvan::mail {

// Turns the bytes an SMTP server sends into replies. It holds at most one reply's worth of bytes and
// lines, so a server that never ends a reply cannot fill the memory; every violation throws AppError.
class SmtpReplyReader {
public:
    // RFC 5321 allows 512 octets a line; an EHLO reply of a few dozen lines stays far below both.
    static constexpr qsizetype kMaxReplyBytes = 64 * 1024;
    static constexpr int kMaxReplyLines = 200;

    // Takes bytes as they arrive.
    void receive(const QByteArray& bytes);
    // The next complete reply, or nothing while it has not fully arrived.
    std::optional<SmtpReply> next();
    // Whether bytes beyond the replies taken have arrived.
    bool isEmpty() const { return m_buffer.isEmpty() && m_reply.lines.isEmpty(); }
    // What arrived beyond the replies taken, shortened to one line for a message.
    QString pendingText() const;

private:
    void checkSize() const;

    QByteArray m_buffer;
    SmtpReply m_reply;
    qsizetype m_replyBytes = 0;
};

} // namespace zelvan::mail
