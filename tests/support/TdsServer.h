#pragma once

#include "PythonServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

// A SQL Server stand-in on loopback (tds_server.py) over a SQLite database: it accepts any login, records
// what each login packet carried and every statement it ran, and answers with real result sets.
class TdsServer {
public:
    // Stall: the login is accepted, and nothing after it is ever answered.
    enum Answer { Accept, Refuse, Stall };
    explicit TdsServer(Answer answer = Accept)
        : m_server(QStringLiteral("tds_server.py"), arguments(answer)) {}
    // A server on the SQLite file database (made when missing), with each SQL Server table script of
    // schemaScripts run on it first.
    TdsServer(const QString& database, const QStringList& schemaScripts)
        : m_server(QStringLiteral("tds_server.py"), arguments(database, schemaScripts)) {}

    int port() const { return m_server.port(); }
    // "127.0.0.1,port", as the server edit names it.
    QString address() const { return QStringLiteral("127.0.0.1,%1").arg(port()); }

    // One object a login: tds_version (hex), user, password, database, server, app, host.
    QList<QJsonObject> logins() const { return lines(QStringLiteral("logins.jsonl")); }
    // One object a statement, in the order run: request (batch, sp_prepexec, …), sql, parameters (by
    // name), rowcount, error (number, state, class, message) or null.
    QList<QJsonObject> statements() const { return lines(QStringLiteral("statements.jsonl")); }

private:
    QList<QJsonObject> lines(const QString& file) const {
        QList<QJsonObject> result;
        for (const QByteArray& line : m_server.file(file).split('\n'))
            if (!line.isEmpty())
                result.append(QJsonDocument::fromJson(line).object());
        return result;
    }
    static QStringList arguments(const QString& database, const QStringList& schemaScripts) {
        QStringList result{QStringLiteral("--database"), database};
        for (const QString& script : schemaScripts)
            result << QStringLiteral("--schema") << script;
        return result;
    }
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
