#pragma once

#include <QString>
#include <QStringList>

namespace zelvan::reports {

// What became of one report mail, as the delivery ledger records it.
struct MailResult {
    enum class Kind {
        Sent,      // the server took the message (for at least one recipient)
        Transient, // nothing was taken, for a reason that may pass: tried again later
        Permanent, // refused for good: not tried again
        Unknown,   // the whole message was written but the server's verdict never came: it may have arrived
    };
    Kind kind = Kind::Transient;
    QString error;       // why nothing was taken
    QString serverReply; // the reply to the message
    QString messageId;
    QStringList refused; // recipients refused for good, each "address: reply"
    QStringList pending; // recipients refused for now, to be tried again alone
};

} // namespace zelvan::reports
