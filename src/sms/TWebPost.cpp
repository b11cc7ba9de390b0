/*
 * Posts form fields to an HTTP gateway and waits for the answer in a local event loop. target
 * builds the URL from Server, Port and Action, and body joins the items into an encoded form. Send
 * configures the request, sends it with the caller's verb and hands the finished reply to finish.
 * finish turns the status and the network error into a boolean and passes each failure to
 * reportError, which calls OnError or shows a dialog. Reply text builds up in m_response from
 * readyRead and from a final readAll, so Send clears it first.
 */
#include "sms/TWebPost.h"

#include "core/Dialogs.h"
#include "sms/WebEncoding.h"

#include <QEventLoop>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslError>
#include <QUrl>
#include <memory>

namespace zelvan::sms {

namespace {
constexpr int kTlsPort = 443;
constexpr quint32 kVersion = 0x01000301;

// The system's proxy for each request, for this component's manager alone: an application-wide setting
// would also send the SMTP connections through the proxy.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

// Gateways on TLS often run on certificates issued for another name or left to expire; a certificate
// nobody we trust issued still stops the request.
QList<QSslError> tolerated(const QList<QSslError>& errors) {
    QList<QSslError> accepted;
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            accepted.append(error);
            break;
        default:
            return {};
        }
    }
    return accepted;
}

struct ReplyDeleter {
    // deleteLater hands the deletion to the event loop, so a reply is not destroyed while events
    // for it are still queued.
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
} // namespace

TWebPost::TWebPost(core::Dialogs& dialogs, QObject* owner)
    : QObject(owner), m_dialogs(dialogs), m_items(this) {
    // The manager takes ownership of the factory.
    m_manager.setProxyFactory(new SystemProxyFactory);
}

QString TWebPost::Version() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(kVersion >> 24)
        .arg((kVersion >> 16) & 0xFF)
        .arg((kVersion >> 8) & 0xFF)
        .arg(kVersion & 0xFF);
}

// A missing leading slash is added, and the string is split at the first '?'. Server "gw", Port 0
// and Action "send?to=1" give scheme http, port 80, path "/send" and query "to=1". Without a '?',
// indexOf returns -1, left(-1) keeps the whole string and no query is set.
QUrl TWebPost::target() const {
    QString object = Action;
    if (!object.startsWith(QLatin1Char('/')))
        object.prepend(QLatin1Char('/'));
    const qsizetype query = object.indexOf(QLatin1Char('?'));
    QUrl url;
    // Only port 443 chooses https, so a TLS gateway on any other port is addressed over plain
    // http.
    url.setScheme(Port == kTlsPort ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(Server);
    url.setPort(port());
    url.setPath(object.left(query), QUrl::TolerantMode);
    if (query >= 0)
        url.setQuery(object.mid(query + 1), QUrl::TolerantMode);
    return url;
}

// Pairs are joined by '&' in item order, and an empty list gives an empty body. Name "to" with
// Value "a b" becomes "to=a+b".
QByteArray TWebPost::body() const {
    QByteArray text;
    const int count = m_items.count();
    for (int i = 0; i < count; ++i) {
        if (!text.isEmpty())
            text += '&';
        text += WebEncoding::formField(m_items[i].Name) + '=' + WebEncoding::formField(m_items[i].Value);
    }
    return text;
}

bool TWebPost::Send(const QString& Verb) {
    const QUrl url = target();
    // No request is made; the caller gets false, and the error carries HostNotFoundError as its
    // code.
    if (Server.trimmed().isEmpty() || !url.isValid()) {
        reportError(QStringLiteral("Ongeldige server of poort: \"%1\", %2").arg(Server).arg(port()),
                    QNetworkReply::HostNotFoundError);
        return false;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    request.setRawHeader("User-Agent", WebEncoding::ansiBytes(Agent));
    // Gateways are old HTTP/1.1 servers; some choke on the upgrade offer.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(TimeOut > 0 ? TimeOut : kDefaultTimeOut);
    // A redirected send could reach the gateway twice, or somewhere else: it is reported, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // Without this, the text of the previous send would stay in front of the new reply.
    m_response.clear();
    // The unique_ptr hands the reply to deleteLater on every return path.
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        m_manager.sendCustomRequest(request, Verb.toLatin1(), body()));
    QNetworkReply* pending = reply.get();
    // With pending as the context object, the connection ends when the reply is destroyed.
    connect(pending, &QNetworkReply::sslErrors, pending,
            [pending](const QList<QSslError>& errors) { pending->ignoreSslErrors(tolerated(errors)); });
    QEventLoop loop;
    connect(pending, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // When waiting, each chunk is decoded as it arrives, and the loop stops only on finished. When
    // not waiting, the loop stops once the headers are in, and the body is never read.
    if (WaitResponse)
        connect(pending, &QNetworkReply::readyRead, this,
                [this, pending] { m_response += WebEncoding::fromAnsi(pending->readAll()); });
    else
        connect(pending, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, so exec would never return.
    if (!pending->isFinished())
        loop.exec();
    if (WaitResponse && !pending->isFinished()) {
        // The program is ending: it told every event loop to exit. Nothing to report to anyone.
        pending->abort();
        return false;
    }
    return finish(*pending);
}

// Without WaitResponse the result is false on every path: a reply with a status is aborted and
// false is returned, and every other path returns false or WaitResponse. The checks run in order:
// leftover bytes, 3xx, 4xx and above, timeout or cancellation, then any other network error.
bool TWebPost::finish(QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!WaitResponse && status > 0) {
        reply.abort();
        return false;
    }
    // Bytes that arrived after the last readyRead are added here, as long as the reply is still
    // open.
    if (WaitResponse && reply.isOpen())
        m_response += WebEncoding::fromAnsi(reply.readAll());
    if (status >= 300 && status < 400) {
        reportError(QStringLiteral("%1 doorverwezen naar %2; niet gevolgd, het verzoek telt als mislukt")
                        .arg(status)
                        .arg(QString::fromLatin1(reply.rawHeader("Location"))),
                    status);
        return false;
    }
    // A 404 becomes "404" followed by the server's reason phrase, with code 404.
    if (status >= 400) {
        reportError(QString::number(status) + QLatin1Char(' ') +
                        reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                    status);
        return false;
    }
    const QNetworkReply::NetworkError error = reply.error();
    // The message quotes the limit taken from the request itself: with the default it reads 60000
    // ms.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        const int limit = reply.request().transferTimeout();
        reportError(QStringLiteral("Er is een time-out opgetreden: %1 ms niets ontvangen").arg(limit), error);
        return false;
    }
    if (error != QNetworkReply::NoError) {
        reportError(reply.errorString(), error);
        return false;
    }
    return WaitResponse;
}

// Empty text is dropped. A handler set in OnError takes priority over the dialog and receives this
// object as sender.
void TWebPost::reportError(const QString& text, int code) {
    if (text.isEmpty())
        return;
    if (OnError)
        OnError(this, text, code);
    else
        m_dialogs.showError(text);
}

} // namespace zelvan::sms
