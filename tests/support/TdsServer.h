#pragma once

#include "PythonServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

// A SQL Server stand-in on loopback (tds_server.py): it accepts any login and records what each login
// packet carried, so a test sees exactly which user, password and database reached the server.
class TdsServer {
public:
    // Stall: the login is accepted, and nothing after it is ever answered.
    enum Answer { Accept, Refuse, Stall };
    explicit TdsServer(Answer answer = Accept)
        : m_server(QStringLiteral("tds_server.py"), arguments(answer)) {}

    int port() const { return m_server.port(); }
    // "127.0.0.1,port", as the server edit names it.
    QString address() const { return QStringLiteral("127.0.0.1,%1").arg(port()); }

    // One object a login: tds_version (hex), user, password, database, server, app, host.
    QList<QJsonObject> logins() const {
        QList<QJsonObject> result;
        for (const QByteArray& line : m_server.file(QStringLiteral("logins.jsonl")).split('\n'))
            if (!line.isEmpty())
                result.append(QJsonDocument::fromJson(line).object());
        return result;
    }

private:
    static QStringList arguments(Answer answer) {
        switch (answer) {
        case Refuse:
            return {QStringLiteral("--refuse")};
        case Stall:
            return {QStringLiteral("--stall")};
        default:
            return {};
        }
    }

    PythonServer m_server;
};
