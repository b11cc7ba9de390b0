#pragma once

#include "sms/SmsSettings.h"

#include <QString>
#include <functional>

class QObject;

namespace zelvan::core {
class ActivityLog;
}

namespace zelvan::sms {

class TWebPost;

// Sends one text message through the company's SMS gateway, with its settings read anew for every message,
// and writes what the gateway answered to the activity log. The password never reaches the log in clear. The
// poster's port at construction is the gateway's port unless the server setting names one ("host:port").
class SmsGateway {
public:
    SmsGateway(std::function<SmsSettings()> readSettings, TWebPost& WebPost1, core::ActivityLog& log);

    // An empty message or number is logged and ends in a silent abort; nothing is sent.
    void VerzendenSMSViaGateway(const QString& message, const QString& number);
    // The error handler of the form poster.
    void WebPost1Error(QObject* Sender, const QString& ErrorStr, int ErrorCode);

    // The GET form's reference, 0 to 99999; drawn at random unless a test replaces it.
    std::function<int()> reference;

    static constexpr int kMaxLength = 160;

private:
    QString fitted(const QString& message) const;
    QString postAction(const QString& message, const QString& number) const;
    QString getAction(const QString& message, const QString& number) const;
    void setTarget(const QString& server);
    QString masked(QString text) const;

    std::function<SmsSettings()> m_readSettings;
    TWebPost& WebPost1;
    core::ActivityLog& m_log;
    const int m_port;
    SmsSettings m_settings;
};

} // namespace zelvan::sms
