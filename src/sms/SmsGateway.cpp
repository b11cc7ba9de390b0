#include "sms/SmsGateway.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "sms/AnsiFallback.h"
#include "sms/TWebPost.h"
#include "sms/WebEncoding.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace zelvan::sms {

namespace {
const QString kMask = QStringLiteral("*****");

QString encoded(const QString& value) {
    return WebEncoding::percentEncoded(value);
}
} // namespace

SmsGateway::SmsGateway(std::function<SmsSettings()> readSettings, TWebPost& webPost, core::ActivityLog& log)
    : reference([] { return int(QRandomGenerator::global()->bounded(100000)); }),
      m_readSettings(std::move(readSettings)), WebPost1(webPost), m_log(log), m_port(webPost.Port) {}

void SmsGateway::VerzendenSMSViaGateway(const QString& message, const QString& number) {
    if (message.isEmpty() || number.isEmpty()) {
        m_log.AddLogLine(QStringLiteral(" - SMS taak: controleer lengte van bericht of SMS nummer"));
        throw core::SilentAbort();
    }
    m_settings = m_readSettings();
    const QString sendable = fitted(message);
    const QString text = m_settings.cutTo160 ? sendable.left(kMaxLength) : sendable;
    const SmsForm form = m_settings.form;
    WebPost1.Action = form == SmsForm::Post ? postAction(text, number) : getAction(text, number);
    setTarget(m_settings.server);
    if (!WebPost1.Send(form == SmsForm::Post ? QStringLiteral("POST") : QStringLiteral("GET")))
        return;
    const QString result = SmsReply::resultText(form, WebPost1.Response());
    if (!result.isEmpty())
        m_log.AddLogLine(QStringLiteral(" - SMS taak: ") + masked(result));
}

// The message as Windows-1252 can carry it; what had to change is said in the log before it is sent.
QString SmsGateway::fitted(const QString& message) const {
    const AnsiFallback fit = AnsiFallback::fit(message);
    QStringList changes;
    if (!fit.replaced.isEmpty())
        changes.append(QStringLiteral("vervangen ") + fit.replaced);
    if (!fit.dropped.isEmpty())
        changes.append(QStringLiteral("weggelaten ") + fit.dropped);
    if (!changes.isEmpty())
        m_log.AddLogLine(QStringLiteral(" - SMS taak: tekens die de gateway niet kent: ") +
                         changes.join(QStringLiteral("; ")));
    return fit.text;
}

// Every value is percent-encoded: a "+" in the number or an "&" in the message would otherwise reach a
// form-decoding gateway as a space or as a field of its own.
QString SmsGateway::postAction(const QString& message, const QString& number) const {
    return m_settings.action + QStringLiteral("userid=") + encoded(m_settings.userName) +
           QStringLiteral("&passw=") + encoded(m_settings.password) + QStringLiteral("&text=") +
           encoded(message) + QStringLiteral("&gsm=") + encoded(number) + QStringLiteral("&sender=") +
           encoded(m_settings.sender);
}

QString SmsGateway::getAction(const QString& message, const QString& number) const {
    return m_settings.action + QStringLiteral("username=") + encoded(m_settings.userName) +
           QStringLiteral("&password=") + encoded(m_settings.password) + QStringLiteral("&destination=") +
           encoded(number) + QStringLiteral("&body=") + encoded(message) + QStringLiteral("&sender=") +
           encoded(m_settings.sender) + QStringLiteral("&reference=") + QString::number(reference());
}

// A gateway on another port than the poster's own is named "host:port"; the poster's port applies to a bare
// host name, also after a message that named a port.
void SmsGateway::setTarget(const QString& server) {
    static const QRegularExpression hostAndPort(QStringLiteral("^([^:]+):(\\d{1,5})$"));
    const QRegularExpressionMatch match = hostAndPort.match(server);
    WebPost1.Server = match.hasMatch() ? match.captured(1) : server;
    WebPost1.Port = match.hasMatch() ? match.captured(2).toInt() : m_port;
}

void SmsGateway::WebPost1Error(QObject*, const QString& ErrorStr, int) {
    m_log.AddLogLine(QStringLiteral(" - resultaat: ") + masked(ErrorStr));
}

// A gateway or a proxy may echo the request, in clear or encoded.
QString SmsGateway::masked(QString text) const {
    const QString& password = m_settings.password;
    if (password.isEmpty())
        return text;
    for (const QString& form :
         {password, encoded(password), QString::fromLatin1(WebEncoding::formField(password))})
        text.replace(form, kMask);
    return text;
}

} // namespace zelvan::sms
