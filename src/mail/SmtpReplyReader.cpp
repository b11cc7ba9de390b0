#include "mail/SmtpReplyReader.h"

#include "core/AppError.h"

namespace zelvan::mail {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Three digits, the first one 2 to 5, then the end of the line, a blank or a hyphen.
bool isWellFormed(const QByteArray& line) {
    return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, isDigit) && line.at(0) >= '2' &&
           line.at(0) <= '5' && (line.size() == 3 || line.at(3) == ' ' || line.at(3) == '-');
}

core::AppError invalidReply(const QString& detail) {
    return core::AppError(QStringLiteral("Ongeldig antwoord van de SMTP-server: ") + detail);
}

} // namespace

void SmtpReplyReader::receive(const QByteArray& bytes) {
    m_buffer += bytes;
    checkSize();
}

std::optional<SmtpReply> SmtpReplyReader::next() {
    for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        m_replyBytes += end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!isWellFormed(line))
            throw invalidReply(QString::fromUtf8(line));
        const int code = line.left(3).toInt();
        // A reply is one answer: a line with another code means the server is out of step, and
        // taking either code would guess which command it answers.
        if (!m_reply.lines.isEmpty() && code != m_reply.code)
            throw invalidReply(QStringLiteral("verschillende codes in één antwoord: %1 %2, %3")
                                   .arg(m_reply.code)
                                   .arg(m_reply.lines.constLast(), QString::fromUtf8(line)));
        m_reply.code = code;
        m_reply.lines << QString::fromUtf8(line.mid(4));
        if (m_reply.lines.size() > kMaxReplyLines)
            throw invalidReply(QStringLiteral("antwoord te lang"));
        if (line.size() == 3 || line.at(3) == ' ') {
            const SmtpReply reply = m_reply;
            m_reply = SmtpReply();
            m_replyBytes = 0;
            return reply;
        }
    }
    checkSize();
    return std::nullopt;
}

QString SmtpReplyReader::pendingText() const {
    if (!m_reply.lines.isEmpty())
        return m_reply.text();
    return QString::fromUtf8(m_buffer.left(m_buffer.indexOf('\n')).left(200)).trimmed();
}

void SmtpReplyReader::checkSize() const {
    if (m_replyBytes + m_buffer.size() > kMaxReplyBytes)
        throw invalidReply(QStringLiteral("antwoord te lang"));
}

} // namespace zelvan::mail
