#pragma once

#include "mail/MailAddress.h"

#include <QList>
#include <QStringList>

namespace zelvan::mail {

// A composed report mail: everything the transmission needs besides the PDF and the server.
struct ReportMail {
    QStringList letter; // the lines of the HTML document: the letter and its disclaimer
    QString subject;
    MailAddress sender;
    QList<MailAddress> recipients; // the To header, and the envelope unless envelopeRecipients is set
    // When not empty, the only addresses given to the server: a later try for recipients that were
    // refused for the time being reaches them alone, while the To header still names everybody.
    QList<MailAddress> envelopeRecipients;
    // "<unique@domain>", kept across the tries of one delivery so receivers can tell a repeat; empty:
    // the message gets a new one.
    QString messageId;
};

} // namespace zelvan::mail
