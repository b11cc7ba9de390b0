#pragma once

#include <QString>

namespace zelvan::mail {

// A recipient the server would not take at RCPT, with its reply as the server wrote it.
struct RecipientRefusal {
    QString address;
    int code = 0;
    QString reply;

    // A 4xx refusal may pass: that address alone is worth another try later.
    bool isTransient() const { return code >= 400 && code < 500; }
};

} // namespace zelvan::mail
