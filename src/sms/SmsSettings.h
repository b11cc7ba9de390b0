#pragma once

#include "sms/SmsReply.h"

#include <QString>

namespace zelvan::sms {

// The company's gateway settings, read anew for every message (an office may change them at any time).
struct SmsSettings {
    SmsForm form = SmsForm::Post;
    // "host" or "host:port".
    QString server;
    // The path and query start to which the form's fields are appended.
    QString action;
    QString userName;
    QString password;
    QString sender;
    // Cut a longer message to one text message.
    bool cutTo160 = false;
};

} // namespace zelvan::sms
