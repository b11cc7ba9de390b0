#include "mail/SmtpSession.h"

#include "core/AppError.h"
#include "mail/Crlf.h"
#include "mail/SmtpError.h"
#include "mail/SocketErrorText.h"

#include <QNetworkProxy>

namespace zelvan::mail {

namespace {

// The waits RFC 5321 asks a client to allow, in minutes. A connection and a TLS handshake have none
// there; a minute is plenty for each.
constexpr int kGreetingWait = 5;
constexpr int kCommandWait = 5;
constexpr int kDataWait = 2;
constexpr int kDataBlockWait = 3;
constexpr int kDataEndWait = 10;
constexpr int kShortWait = 1;
// A goodbye is a courtesy: nothing hangs on its answer, so it is not waited for long.
constexpr int kQuitWaitSeconds = 5;

// Bytes taken from the socket at a time, so the reader's limit holds however fast the server sends.
constexpr qint64 kReadChunk = 16 * 1024;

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
    // An IPv6 address takes brackets, or its last group would read as the port.
    m_target = (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
                   .arg(host)
                   .arg(port);
    // A proxy configured for the web (http_proxy, the desktop's settings) is never meant for the mail.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.connectToHost(host, port);
    if (!m_socket.waitForConnected(minutes(kShortWait))) {
        if (m_socket.error() == QAbstractSocket::SocketTimeoutError)
            throw SmtpError::connection(
                QStringLiteral("Time-out bij verbinden met SMTP-server %1").arg(m_target));
        throw SmtpError::connection(QStringLiteral("Geen verbinding met de SMTP-server %1: %2")
                                        .arg(m_target, socketErrorText(m_socket)));
    }
    const SmtpReply greeting = readReply(minutes(kGreetingWait));
    if (greeting.code != 220)
        throw SmtpError::refusal(greeting);
}

SmtpReply SmtpSession::greet() {
    write("EHLO " + clientName() + kCrlf);
    const SmtpReply ehlo = readReply(minutes(kCommandWait));
    if (ehlo.code == 250)
        return ehlo;
    if (ehlo.code == 421)
        throw SmtpError::refusal(ehlo);
    return command("HELO " + clientName(), 250);
}

SmtpReply SmtpSession::command(const QByteArray& line, int expectedCode) {
    return exchange(line, expectedCode, minutes(kCommandWait));
}

SmtpReply SmtpSession::recipient(const QByteArray& address) {
    write("RCPT TO:<" + address + '>' + kCrlf);
    const SmtpReply reply = readReply(minutes(kCommandWait));
    if (accepts(reply, 250) || (reply.code >= 400 && reply.code != 421))
        return reply;
    throw SmtpError::refusal(reply);
}

void SmtpSession::startTls() {
    // Checked before STARTTLS: after its 220 the server would take anything but a handshake for one.
    if (!QSslSocket::supportsSsl())
        throw SmtpError(QStringLiteral("TLS is niet beschikbaar: de OpenSSL-bibliotheek ontbreekt"),
                        SmtpError::Verdict::Permanent, true);
    command("STARTTLS", 220);
    // Anything the server sent after its 220 would be read as if it came through TLS.
    refuseUnsolicited();
    m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket.startClientEncryption();
    if (!m_socket.waitForEncrypted(minutes(kShortWait))) {
        if (m_socket.error() == QAbstractSocket::SocketTimeoutError)
            throw SmtpError::connection(QStringLiteral("Time-out bij de TLS-handshake met de SMTP-server"));
        throw SmtpError::connection(QStringLiteral("TLS-handshake met de SMTP-server %1 mislukt: %2")
                                        .arg(m_target, m_socket.errorString()));
    }
}

SmtpReply SmtpSession::sendMessage(const QByteArray& message) {
    exchange("DATA", 354, minutes(kDataWait));
    write(dotStuffed(message));
    const SmtpReply reply = verdictOnMessage();
    if (!accepts(reply, 250))
        throw SmtpError::refusal(reply);
    return reply;
}

SmtpReply SmtpSession::verdictOnMessage() {
    // The whole message is out: a verdict lost from here on may have been an acceptance.
    try {
        const SmtpReply reply = readReply(minutes(kDataEndWait));
        // A second reply arriving with it leaves open which of the two answered the message.
        refuseUnsolicited();
        return reply;
    } catch (const core::AppError& error) {
        throw SmtpError(error.message(), SmtpError::Verdict::Unknown, false);
    }
}

void SmtpSession::quit() {
    try {
        write("QUIT" + kCrlf);
        readReply(m_minuteMs * kQuitWaitSeconds / 60);
    } catch (const core::AppError&) {
        // Refused, hung up or silent: the dialogue has ended all the same.
    }
}

SmtpReply SmtpSession::exchange(const QByteArray& line, int expectedCode, int waitMs) {
    write(line + kCrlf);
    const SmtpReply reply = readReply(waitMs);
    if (!accepts(reply, expectedCode))
        throw SmtpError::refusal(reply);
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

SmtpReply SmtpSession::readReply(int waitMs) {
    // Bounded as a whole, also while bytes keep coming: an endless reply ends like a silent server.
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (std::optional<SmtpReply> reply = m_reader.next())
            return *reply;
        if (deadline.hasExpired())
            throw SmtpError::connection(
                QStringLiteral("Time-out bij wachten op antwoord van de SMTP-server"));
        receive(deadline);
    }
}

void SmtpSession::receive(const QDeadlineTimer& deadline) {
    if (m_socket.bytesAvailable() == 0) {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            throw SmtpError::connection(QStringLiteral("De SMTP-server heeft de verbinding verbroken"));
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
        throw SmtpError::connection(QStringLiteral("Time-out bij %1 de SMTP-server").arg(waitingFor));
    if (m_socket.error() == QAbstractSocket::RemoteHostClosedError)
        throw SmtpError::connection(QStringLiteral("De SMTP-server heeft de verbinding verbroken"));
    throw SmtpError::connection(QStringLiteral("Verbinding met de SMTP-server %1 verbroken: %2")
                                    .arg(m_target, socketErrorText(m_socket)));
}

} // namespace zelvan::mail
