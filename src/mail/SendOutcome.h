#pragma once

#include "mail/RecipientRefusal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zelvan::mail {

// What became of one message handed to the SMTP server.
struct SendOutcome {
    // The server took the message (its reply after the data); what happened after that, QUIT
    // included, cannot undo the delivery.
    bool accepted = false;
    // The envelope recipients the server took, in their order; empty when the message was not accepted.
    QStringList acceptedRecipients;
    // The recipients the server refused at RCPT, also when the message failed later. None of them
    // received it.
    QList<RecipientRefusal> refused;
    // The server's reply after the data, e.g. "250 2.0.0 Ok: queued as 4F2B1C".
    QString serverReply;
    // The Message-ID header of the message, angle brackets included.
    QString messageId;
    // Why the message was not accepted; empty when it was.
    QString error;
    // Only when not accepted: the failure may pass by itself (network, time-out, TLS, 4xx), so the
    // same message may be tried again later; false means it stays refused until a person acts.
    bool transient = false;
    // Only when not accepted: the whole message was written but the server's verdict never came (the
    // connection broke or went silent, or the replies fell out of step). The server may have taken
    // it, so neither a retry nor giving up is safe without a person.
    bool unknown = false;

    // Accepted, and nobody was refused.
    bool sentToAll() const { return accepted && refused.isEmpty(); }
    // The refused addresses worth another try later (4xx replies).
    QStringList transientlyRefused() const {
        QStringList addresses;
        for (const RecipientRefusal& refusal : refused)
            if (refusal.isTransient())
                addresses << refusal.address;
        return addresses;
    }
};

} // namespace zelvan::mail
