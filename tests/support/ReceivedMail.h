#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// The messages an SMTP test server wrote, as Python's email package reads them (parse_mail.py).
namespace ReceivedMail {
// Every message in the server's folder, by subject.
QMap<QString, QJsonObject> bySubject(const QString& folder);
// The message's PDF attachment: filename and sha256; empty without one.
QJsonObject attachment(const QJsonObject& message);
// The lines of the message's HTML part.
QStringList htmlLines(const QJsonObject& message);
} // namespace ReceivedMail
