#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QIODevice;

namespace zelvan::update {

// The outcome of one request. A request fails on a status of 400 or more (except 401 and 407, whose body
// is kept like any other) and when no complete answer came: a connection that could not be made, broke
// off or stayed idle too long is reported as status 404 with a reason of its own.
struct HttpResponse {
    bool failed = false;
    bool cancelled = false;
    int status = 0;
    QString reason;
    QList<QNetworkReply::RawHeaderPair> headers;

    // "404 Not Found", as the failure line shows it.
    QString statusLine() const { return QString::number(status) + QLatin1Char(' ') + reason; }
};

// The HTTP client of the update windows: HTTP/1.1 only, an explicit proxy for these requests alone,
// at most five redirects and never from https to http, and a limit on how long a request may stay idle.
// Requests are synchronous: a local event loop runs until the answer is complete, so the windows and
// timers stay alive meanwhile.
class UpdateHttpClient : public QObject {
    Q_OBJECT

public:
    explicit UpdateHttpClient(QObject* parent = nullptr);

    // An empty host means a direct connection; the port is text, as it is configured.
    void setProxy(const QString& host, const QString& port);
    QString proxyHost() const { return m_proxyHost; }
    QString proxyPort() const { return m_proxyPort; }
    void setIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }
    int idleTimeout() const { return m_idleTimeoutMs; }

    HttpResponse head(const QString& url);
    // Writes the body into sink. A body longer than limit bytes is not read on: the request then fails
    // with tooLarge() set. A sink that refuses to write ends the request with an AppError.
    HttpResponse get(const QString& url, QIODevice& sink, qint64 limit);
    // Ends the running request; it returns as cancelled.
    void abort();

    qint64 received() const { return m_received; }
    bool tooLarge() const { return m_tooLarge; }

signals:
    // A block of the body has been written; received is the count so far.
    void docData(qint64 received);

private:
    QNetworkRequest request(const QString& url) const;
    HttpResponse wait(QNetworkReply* reply, QIODevice* sink, qint64 limit);
    void take(QNetworkReply* reply, QIODevice& sink, qint64 limit);
    HttpResponse outcome(QNetworkReply* reply) const;

    QNetworkAccessManager m_manager;
    QString m_proxyHost;
    QString m_proxyPort = QStringLiteral("80");
    int m_idleTimeoutMs = 30000;
    QPointer<QNetworkReply> m_reply;
    qint64 m_received = 0;
    bool m_aborted = false;
    bool m_tooLarge = false;
    QString m_writeError;
};

} // namespace zelvan::update
