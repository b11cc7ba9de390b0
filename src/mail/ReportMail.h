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
    QList<MailAddress> recipients;
};

} // namespace zelvan::mail
