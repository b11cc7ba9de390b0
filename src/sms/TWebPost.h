#pragma once

#include "sms/TWebPostItems.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkReply;
class QUrl;

namespace zelvan::core {
class Dialogs;
}

namespace zelvan::sms {

// Sends one HTTP request and collects the reply body as text. The caller waits, while a local event loop
// keeps timers and clicks alive. The desktop's proxy settings (or http_proxy/https_proxy) apply to these
// requests only; port 443 means TLS, every other port plain HTTP.
class TWebPost : public QObject {
    Q_OBJECT

public:
    // Sender, ErrorStr, ErrorCode.
    using TWebPostError = std::function<void(QObject*, const QString&, int)>;

    explicit TWebPost(core::Dialogs& dialogs, QObject* owner = nullptr);

    QString Agent = QStringLiteral("WebPost");
    // 0 means 80.
    int Port = 0;
    QString Server;
    // Path and query, sent as they stand: the caller encodes what needs encoding.
    QString Action;
    // Milliseconds the connection may stay silent while connecting, sending or receiving; 0 or less
    // means kDefaultTimeOut.
    int TimeOut = 0;
    bool WaitResponse = true;
    // Without a handler an error is shown in an error box.
    TWebPostError OnError;

    TWebPostItems& Items() { return m_items; }
    const QString& Response() const { return m_response; }
    static QString Version();
    // Versions are fixed; a stored value is read back without effect.
    void setVersion(const QString&) {}

    // True only when WaitResponse is on and the whole reply came with a status below 300: a redirect is
    // reported as an error with its target and not followed.
    bool Send(const QString& Verb);

    static constexpr int kDefaultTimeOut = 60000;

private:
    int port() const { return Port == 0 ? 80 : Port; }
    QUrl target() const;
    QByteArray body() const;
    bool finish(QNetworkReply& reply);
    void reportError(const QString& text, int code);

    core::Dialogs& m_dialogs;
    TWebPostItems m_items;
    QString m_response;
    QNetworkAccessManager m_manager;
};

} // namespace zelvan::sms
