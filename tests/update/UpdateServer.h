#pragma once

#include "PythonServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// The scripted HTTP server of tests/support/http_update_server.py with its routes, which a test may change
// between requests.
class UpdateServer {
public:
    UpdateServer()
        : m_routesPath(m_dir.filePath(QStringLiteral("routes.json"))),
          m_server(QStringLiteral("http_update_server.py"), {QStringLiteral("--routes"), writeRoutes({})}) {}

    // path -> route object, as the server script describes.
    void setRoutes(const QJsonObject& routes) { writeRoutes(routes); }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(path);
    }
    int port() const { return m_server.port(); }
    QByteArray requests() const { return m_server.file(QStringLiteral("requests.log")); }

private:
    QString writeRoutes(const QJsonObject& routes) {
        QFile file(m_routesPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(routes).toJson());
        return m_routesPath;
    }

    QTemporaryDir m_dir;
    QString m_routesPath;
    PythonServer m_server;
};

// A route that answers 200 with the given text.
inline QJsonObject textRoute(const QString& body) {
    return QJsonObject{{QStringLiteral("body"), body}};
}
