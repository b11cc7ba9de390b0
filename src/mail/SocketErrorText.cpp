/*
 * Maps the socket's latest error to a short Dutch phrase for log and error messages, appending the
 * socket's own errorString where no fixed wording fits.
 */
#include "mail/SocketErrorText.h"

namespace zelvan::mail {

QString socketErrorText(const QAbstractSocket& socket) {
    // Reads the most recent error, so it describes a failure only when called right after it.
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("verbinding geweigerd");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("servernaam niet gevonden");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("netwerk of server onbereikbaar");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("de server heeft de verbinding verbroken");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("time-out");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("geen toegang tot het netwerk");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("te weinig systeembronnen");
    case QAbstractSocket::SslHandshakeFailedError:
        // The TLS case and every unlisted error keep the system's text in brackets after the Dutch
        // words.
        return QStringLiteral("TLS-handshake mislukt (%1)").arg(socket.errorString());
    default:
        return QStringLiteral("netwerkfout (%1)").arg(socket.errorString());
    }
}

} // namespace zelvan::mail
