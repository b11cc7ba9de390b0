#include "mail/SmtpSession.h"

#include "core/AppError.h"
#include "mail/Crlf.h"

#include <QNetworkProxy>

namespace zelvan::mail {

namespace {

// The waits RFC 5321 asks a client to allow, in minutes. A connection, a TLS handshake and a goodbye
// have none there; a minute is plenty for each.
constexpr int kGreetingWait = 5;
constexpr int kCommandWait = 5;
constexpr int kDataWait = 2;
constexpr int kDataBlockWait = 3;
constexpr int kDataEndWait = 10;
constexpr int kShortWait = 1;

// Bytes taken from the socket at a time, so the reader's limit holds however fast the server sends.
constexpr qint64 kReadChunk = 16 * 1024;

// The connection is gone or silent: after an accepted message that is no failure.
class ConnectionLost : public core::AppError {
public:
    using AppError::AppError;
};

bool accepts(const SmtpReply& reply, int expectedCode) {
    // 251 ("will forward") accepts a recipient just as 250 does.
    return reply.code == expectedCode || (expectedCode == 250 && reply.code == 251);
}

QByteArray dotStuffed(QByteArray message) {
    if (!message.endsWith(kCrlf))
        message += kCrlf;
    message.replace(QByteArray(kCrlf + '.'), QByteArray(kCrlf + ".."));
    if (message.startsWith('.'))
        message.prepend('.');
    return message + '.' + kCrlf;
}

int remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

SmtpSession::SmtpSession(int minuteMs) : m_minuteMs(minuteMs) {}

SmtpSession::~SmtpSession() {
    m_socket.abort();
}

void SmtpSession::open(const QString& host, quint16 port) {
    // A proxy configured for the web (http_proxy, the desktop's settings) is never meant for the mail.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.connectToHost(host, port);
    if (!m_socket.waitForConnected(minutes(kShortWait))) {
        if (m_socket.error() == QAbstractSocket::SocketTimeoutError)
            throw core::AppError(
                QStringLiteral("Time-out bij verbinden met SMTP-server %1:%2").arg(host).arg(port));
        throw core::AppError(m_socket.errorString());
    }
    const SmtpReply greeting = readReply(kGreetingWait);
    if (greeting.code != 220)
        throw core::AppError(greeting.text());
}

SmtpReply SmtpSession::greet() {
    write("EHLO " + clientName() + kCrlf);
    const SmtpReply ehlo = readReply(kCommandWait);
    if (ehlo.code == 250)
        return ehlo;
    return command("HELO " + clientName(), 250);
}

SmtpReply SmtpSession::command(const QByteArray& line, int expectedCode) {
    return exchange(line, expectedCode, kCommandWait);
}

void SmtpSession::startTls() {
    if (!QSslSocket::supportsSsl())
        throw core::AppError(QStringLiteral("TLS is niet beschikbaar: de OpenSSL-bibliotheek ontbreekt"));
    // Anything the server sent after its 220 would be read as if it came through TLS.
    refuseUnsolicited();
    m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket.startClientEncryption();
    if (!m_socket.waitForEncrypted(minutes(kShortWait))) {
        if (m_socket.error() == QAbstractSocket::SocketTimeoutError)
            throw core::AppError(QStringLiteral("Time-out bij de TLS-handshake met de SMTP-server"));
        throw core::AppError(QStringLiteral("TLS-handshake mislukt: ") + m_socket.errorString());
    }
}

void SmtpSession::sendMessage(const QByteArray& message) {
    exchange("DATA", 354, kDataWait);
    write(dotStuffed(message));
    const SmtpReply reply = readReply(kDataEndWait);
    if (!accepts(reply, 250))
        throw core::AppError(reply.text());
}

void SmtpSession::quit() {
    refuseUnsolicited();
    SmtpReply reply;
    try {
        write("QUIT" + kCrlf);
        reply = readReply(kShortWait);
    } catch (const ConnectionLost&) {
        return;
    }
    if (reply.code >= 400)
        throw core::AppError(QStringLiteral("Onverwacht antwoord van de SMTP-server: ") + reply.text());
}

SmtpReply SmtpSession::exchange(const QByteArray& line, int expectedCode, int waitMinutes) {
    write(line + kCrlf);
    const SmtpReply reply = readReply(waitMinutes);
    if (!accepts(reply, expectedCode))
        throw core::AppError(reply.text());
    return reply;
}

QByteArray SmtpSession::clientName() const {
    // An address literal is always a valid EHLO argument, unlike many local host names.
    const QHostAddress local = m_socket.localAddress();
    if (local.protocol() == QAbstractSocket::IPv6Protocol)
        return "[IPv6:" + local.toString().toLatin1() + ']';
    return '[' + local.toString().toLatin1() + ']';
}

void SmtpSession::write(const QByteArray& bytes) {
    // The client speaks only when the server has answered everything: anything else is out of step.
    refuseUnsolicited();
    m_socket.write(bytes);
    while (m_socket.bytesToWrite() > 0) {
        // Counted from the last progress: a server that reads a large message slowly is not cut off.
        const QDeadlineTimer deadline(minutes(kDataBlockWait));
        if (!m_socket.waitForBytesWritten(remaining(deadline)))
            failWait(deadline, QStringLiteral("verzenden naar"));
        refuseUnsolicited();
    }
}

SmtpReply SmtpSession::readReply(int waitMinutes) {
    // Bounded as a whole, also while bytes keep coming: an endless reply ends like a silent server.
    const QDeadlineTimer deadline(minutes(waitMinutes));
    for (;;) {
        if (std::optional<SmtpReply> reply = m_reader.next())
            return *reply;
        if (deadline.hasExpired())
            throw ConnectionLost(QStringLiteral("Time-out bij wachten op antwoord van de SMTP-server"));
        receive(deadline);
    }
}

void SmtpSession::receive(const QDeadlineTimer& deadline) {
    if (m_socket.bytesAvailable() == 0) {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            throw ConnectionLost(QStringLiteral("De SMTP-server heeft de verbinding verbroken"));
        if (!m_socket.waitForReadyRead(remaining(deadline)) && m_socket.bytesAvailable() == 0)
            failWait(deadline, QStringLiteral("wachten op antwoord van"));
    }
    m_reader.receive(m_socket.read(kReadChunk));
}

void SmtpSession::refuseUnsolicited() {
    if (m_socket.bytesAvailable() > 0)
        m_reader.receive(m_socket.read(kReadChunk));
    if (!m_reader.isEmpty())
        throw core::AppError(QStringLiteral("Onverwacht antwoord van de SMTP-server: ") +
                             m_reader.pendingText());
}

void SmtpSession::failWait(const QDeadlineTimer& deadline, const QString& waitingFor) const {
    if (deadline.hasExpired() || m_socket.error() == QAbstractSocket::SocketTimeoutError)
        throw ConnectionLost(QStringLiteral("Time-out bij %1 de SMTP-server").arg(waitingFor));
    if (m_socket.error() == QAbstractSocket::RemoteHostClosedError)
        throw ConnectionLost(QStringLiteral("De SMTP-server heeft de verbinding verbroken"));
    throw ConnectionLost(m_socket.errorString());
}

} // namespace zelvan::mail
