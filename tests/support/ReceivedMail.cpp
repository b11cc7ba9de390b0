/*
 * Turns the .eml files an SMTP test server wrote into JSON objects by running parse_mail.py under
 * python3 once per file. The other two functions then pick one part out of such an object by its
 * content type.
 */
#include "ReceivedMail.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

QMap<QString, QJsonObject> ReceivedMail::bySubject(const QString& folder) {
    QMap<QString, QJsonObject> messages;
    // The script is found through the ZELVAN_TEST_SUPPORT_DIR environment variable. Output that is
    // not a JSON object gives an empty object. Two files with one subject keep only the later one
    // in entryList's order, because insert replaces the earlier entry.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.eml")})) {
        QProcess parser;
        parser.start(
            QStringLiteral("/usr/bin/python3"),
            {QDir(qEnvironmentVariable("ZELVAN_TEST_SUPPORT_DIR")).filePath(QStringLiteral("parse_mail.py")),
             QDir(folder).filePath(name)});
        // Uses Qt's default timeout and does not check the result; whatever standard output holds
        // by then is parsed.
        parser.waitForFinished();
        const QJsonObject message = QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
        messages.insert(message[u"subject"].toString(), message);
    }
    return messages;
}

// Returns the first PDF part; any later ones are ignored.
QJsonObject ReceivedMail::attachment(const QJsonObject& message) {
    for (const QJsonValue& part : message[u"parts"].toArray())
        if (part[u"content_type"].toString() == QStringLiteral("application/pdf"))
            return part.toObject();
    return {};
}

// Returns the lines of the first HTML part only.
QStringList ReceivedMail::htmlLines(const QJsonObject& message) {
    for (const QJsonValue& part : message[u"parts"].toArray())
        if (part[u"content_type"].toString() == QStringLiteral("text/html"))
            return part[u"lines"].toVariant().toStringList();
    return {};
}
