/*
 * Starts tinyproxy in the foreground on a loopback port picked by a throwaway listener, with its
 * config file and log in a temporary folder of its own, then polls that port until it accepts
 * connections. ready says whether this happened within ten seconds, port is where clients are
 * aimed, and log reads what the proxy wrote. The destructor kills the process.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// Debian's tinyproxy on a free loopback port with a configuration of its own, optionally asking for
// Basic credentials (it answers 407 without them). Stopped when this object goes.
class TinyProxy {
public:
    // Listening on any port lets the system choose a free one; the probe is closed before
    // tinyproxy starts so that the proxy can bind it.
    explicit TinyProxy(const QString& user = {}, const QString& password = {}) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        QFile config(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
        // If the config cannot be written, construction ends with ready false and no process
        // started.
        if (!config.open(QIODevice::WriteOnly))
            return;
        QString text = QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 5\n"
                                      "LogLevel Info\nLogFile \"%2\"\n")
                           .arg(m_port)
                           .arg(m_dir.filePath(QStringLiteral("tinyproxy.log")));
        // With a user name, the BasicAuth line makes the proxy demand credentials; with none, the
        // line is left out.
        if (!user.isEmpty())
            text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
        config.write(text.toUtf8());
        config.close();
        // -d keeps tinyproxy from detaching, so QProcess keeps hold of it and the destructor's
        // kill stops it.
        m_process.start(QStringLiteral("/usr/bin/tinyproxy"),
                        {QStringLiteral("-d"), QStringLiteral("-c"), config.fileName()});
        QTcpSocket socket;
        QElapsedTimer waited;
        waited.start();
        // Tries about every 250 ms, a 200 ms connect plus a 50 ms event-processing wait, for up to
        // 10 s. The first connection that succeeds marks the proxy ready; if none does, ready
        // stays false.
        while (waited.elapsed() < 10000) {
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(200)) {
                m_ready = true;
                return;
            }
            socket.abort();
            QTest::qWait(50);
        }
    }
    ~TinyProxy() {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Each object owns one running process and its folder, so copying is not allowed.
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    QByteArray log() const {
        QFile file(m_dir.filePath(QStringLiteral("tinyproxy.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};
