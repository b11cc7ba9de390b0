/*
 * Sends HEAD and GET requests synchronously: wait() runs a local event loop until the reply
 * finishes, while take() streams each arriving GET block into the caller's device and stops the
 * reply once the limit is exceeded or a write fails. outcome() then turns the reply and the flags
 * left by take() and abort() into an HttpResponse. Every wait() resets the per-request state, and
 * abort() reaches the running reply through m_reply.
 */
#include "update/UpdateHttpClient.h"

#include "core/AppError.h"
#include "update/DiskErrorText.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkProxy>
#include <cerrno>

namespace zelvan::update {

namespace {
const QByteArray kUserAgent = "Mozilla/4.0 (compatible; ICS)";
const QByteArray kAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr int kMaximumRedirects = 5;

// Errors of the connection itself, as opposed to an HTTP status the server chose.
bool isTransportError(QNetworkReply::NetworkError error) {
    // Qt numbers its connection-level and proxy errors below ContentAccessDenied, so the
    // comparison takes those groups and leaves out errors that come from the server's answer.
    return error != QNetworkReply::NoError &&
           (error < QNetworkReply::ContentAccessDenied ||
            error == QNetworkReply::ProxyConnectionRefusedError ||
            error == QNetworkReply::ProxyConnectionClosedError ||
            error == QNetworkReply::ProxyNotFoundError || error == QNetworkReply::ProxyTimeoutError ||
            error == QNetworkReply::UnknownProxyError);
}
} // namespace

UpdateHttpClient::UpdateHttpClient(QObject* parent) : QObject(parent) {
    // Without this the manager would use the application's default proxy; requests connect
    // directly unless setProxy names one.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

void UpdateHttpClient::setProxy(const QString& host, const QString& port) {
    m_proxyHost = host;
    m_proxyPort = port;
    if (host.isEmpty()) {
        m_manager.setProxy(QNetworkProxy::NoProxy);
        return;
    }
    bool ok = false;
    // " 8080 " gives 8080; "0", "abc" and "70000" fail toUShort or the zero check and throw, after
    // host and port were already stored.
    const quint16 number = port.trimmed().toUShort(&ok);
    if (!ok || number == 0)
        throw core::AppError(QStringLiteral("Ongeldige poort van de proxy server: \"%1\"").arg(port));
    m_manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, number));
}

QNetworkRequest UpdateHttpClient::request(const QString& url) const {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Accept", kAccept);
    // The size announced must be the size of the file on disk: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    // Qt's transfer timeout restarts whenever bytes arrive, so it limits idleness rather than the
    // total download time.
    request.setTransferTimeout(m_idleTimeoutMs);
    return request;
}

HttpResponse UpdateHttpClient::head(const QString& url) {
    return wait(m_manager.head(request(url)), nullptr, 0);
}

HttpResponse UpdateHttpClient::get(const QString& url, QIODevice& sink, qint64 limit) {
    return wait(m_manager.get(request(url)), &sink, limit);
}

void UpdateHttpClient::abort() {
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
}

HttpResponse UpdateHttpClient::wait(QNetworkReply* reply, QIODevice* sink, qint64 limit) {
    m_reply = reply;
    m_received = 0;
    m_aborted = false;
    m_tooLarge = false;
    m_writeError.clear();
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (sink)
        connect(reply, &QNetworkReply::readyRead, this,
                [this, reply, sink, limit] { take(reply, *sink, limit); });
    // A reply can already be finished when handed over; running the loop then would wait for a
    // finished signal that has already gone.
    if (!reply->isFinished())
        loop.exec();
    // Data that arrived with the finish may not have triggered readyRead before the loop quit, so
    // the rest is read here.
    if (sink && !m_aborted && reply->isOpen())
        take(reply, *sink, limit);
    const HttpResponse response = outcome(reply);
    m_reply = nullptr;
    reply->deleteLater();
    if (!m_writeError.isEmpty())
        throw core::AppError(m_writeError);
    return response;
}

// Runs inside Qt's signal delivery, so it only notes a failure and stops the request; wait() reports it.
void UpdateHttpClient::take(QNetworkReply* reply, QIODevice& sink, qint64 limit) {
    // Asking for one byte beyond what the limit still allows is enough to detect an oversized
    // body: limit 1000 with 990 received reads up to 11 bytes, and an eleventh byte marks it too
    // large without writing any of the block.
    const QByteArray block = reply->read(qMax<qint64>(0, limit - m_received + 1));
    if (block.isEmpty())
        return;
    if (m_received + block.size() > limit) {
        m_tooLarge = true;
        m_aborted = true;
        reply->abort();
        return;
    }
    errno = 0;
    if (sink.write(block) != block.size()) {
        const int error = errno;
        m_writeError = QStringLiteral("Schrijven mislukt: ") +
                       (error != 0 ? DiskErrorText::of(error) : sink.errorString());
        m_aborted = true;
        reply->abort();
        return;
    }
    m_received += block.size();
    emit docData(m_received);
}

HttpResponse UpdateHttpClient::outcome(QNetworkReply* reply) const {
    HttpResponse response;
    response.headers = reply->rawHeaderPairs();
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    // Any abort takes precedence over Qt's error code; cancelled is true only for an abort() from
    // outside, not for an oversized body or a failed write.
    if (m_aborted) {
        response.failed = true;
        response.cancelled = !m_tooLarge && m_writeError.isEmpty();
        return response;
    }
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        response.failed = true;
        response.status = 404;
        // 30000 ms shows as "30 seconden", 1500 ms as "1.5 seconden".
        response.reason =
            QStringLiteral("Geen gegevens ontvangen binnen %1 seconden").arg(m_idleTimeoutMs / 1000.0);
        return response;
    }
    if (isTransportError(error) || (error != QNetworkReply::NoError && response.status == 0)) {
        response.failed = true;
        response.status = 404;
        response.reason = reply->errorString();
        return response;
    }
    // The server's own status decides the rest: 200 succeeds, 404 or 500 fails, and 401 and 407
    // are not counted as failures.
    response.failed = response.status >= 400 && response.status != 401 && response.status != 407;
    return response;
}

} // namespace zelvan::update
