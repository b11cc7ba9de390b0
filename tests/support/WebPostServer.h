#pragma once

#include "PythonServer.h"

#include <QFile>
#include <QTcpServer>

// tests/support/web_post_server.py: answers as its arguments say and keeps every request byte for byte.
class WebPostServer : public PythonServer {
public:
    explicit WebPostServer(const QStringList& arguments = {})
        : PythonServer(QStringLiteral("web_post_server.py"), arguments) {}

    QByteArray requests() const { return file(QStringLiteral("requests.raw")); }
    // The request line of the first request.
    QByteArray requestLine() const { return requests().split('\r').value(0); }
    // The body of the first request.
    QByteArray body() const {
        const QByteArray raw = requests();
        const qsizetype end = raw.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : raw.mid(end + 4);
    }
    // The address it listens on: 127.0.0.1 unless started with "--host random".
    QString host() const {
        const QByteArray chosen = file(QStringLiteral("host"));
        return chosen.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(chosen);
    }
};

// A loopback port nobody listens on: a connection to it is refused.
inline int unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
