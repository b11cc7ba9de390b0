/*
 * Builds a subscription from a Transparantie row, stores it as compact JSON and reads it back, and
 * derives its mail fields, recipient list and the dates a run moves it to. Dates travel as
 * "yyyy-MM-dd HH:mm:ss" text. The parameters exist only in the JSON form, since a row gives none.
 */
#include "reports/Subscription.h"

#include "db/DataQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zelvan::reports {

using db::DataQuery;
using mail::MailSubscription;

namespace {
const QString kDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// An invalid date is written as an empty string, which unstamp reads back as an invalid QDateTime,
// so an empty run date survives the round trip. Milliseconds are not kept.
QString stamp(const QDateTime& value) {
    return value.isValid() ? value.toString(kDateTime) : QString();
}

QDateTime unstamp(const QJsonValue& value) {
    return QDateTime::fromString(value.toString(), kDateTime);
}
} // namespace

Subscription Subscription::fromRow(const DataQuery& row) {
    Subscription subscription;
    subscription.id = row.integer(QStringLiteral("tra_id"));
    subscription.description = row.text(QStringLiteral("tra_omschrijving"));
    subscription.layout = row.text(QStringLiteral("tra_locatie"));
    subscription.pdfLocation = row.text(QStringLiteral("tra_locatie_pdf"));
    subscription.email1 = row.text(QStringLiteral("tra_email_1"));
    subscription.email2 = row.text(QStringLiteral("tra_email_2"));
    subscription.lastRun = row.dateTime(QStringLiteral("tra_laatste_rapport"));
    subscription.nextRun = row.dateTime(QStringLiteral("tra_volgende_rapport"));
    subscription.days = row.integer(QStringLiteral("tra_dagen"));
    subscription.runOnce = row.integer(QStringLiteral("tra_eenmalig")) == 1;
    subscription.templateId = row.integer(QStringLiteral("tra_startwaarde_1"));
    return subscription;
}

QString Subscription::toJson() const {
    QJsonArray stored;
    // Each parameter becomes a two-element [name, value] array, so order and repeated names are
    // kept, which a JSON object would not do.
    for (const auto& [name, value] : parameters)
        stored.append(QJsonArray{name, value});
    const QJsonObject object{{QStringLiteral("id"), id},
                             {QStringLiteral("description"), description},
                             {QStringLiteral("layout"), layout},
                             {QStringLiteral("pdfLocation"), pdfLocation},
                             {QStringLiteral("email1"), email1},
                             {QStringLiteral("email2"), email2},
                             {QStringLiteral("lastRun"), stamp(lastRun)},
                             {QStringLiteral("nextRun"), stamp(nextRun)},
                             {QStringLiteral("days"), days},
                             {QStringLiteral("runOnce"), runOnce},
                             {QStringLiteral("templateId"), templateId},
                             {QStringLiteral("parameters"), stored}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Subscription Subscription::fromJson(const QString& json) {
    // Malformed JSON gives an empty object, and each field then takes its default: 0, empty, false
    // or an invalid date.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    Subscription subscription;
    subscription.id = object[QStringLiteral("id")].toInt();
    subscription.description = object[QStringLiteral("description")].toString();
    subscription.layout = object[QStringLiteral("layout")].toString();
    subscription.pdfLocation = object[QStringLiteral("pdfLocation")].toString();
    subscription.email1 = object[QStringLiteral("email1")].toString();
    subscription.email2 = object[QStringLiteral("email2")].toString();
    subscription.lastRun = unstamp(object[QStringLiteral("lastRun")]);
    subscription.nextRun = unstamp(object[QStringLiteral("nextRun")]);
    subscription.days = object[QStringLiteral("days")].toInt();
    subscription.runOnce = object[QStringLiteral("runOnce")].toBool();
    subscription.templateId = object[QStringLiteral("templateId")].toInt();
    for (const QJsonValue& pair : object[QStringLiteral("parameters")].toArray())
        subscription.parameters.append({pair[0].toString(), pair[1].toString()});
    return subscription;
}

MailSubscription Subscription::forMail() const {
    return {description, days, email1, email2, lastRun, nextRun};
}

QString Subscription::recipients() const {
    // Email1 "a@x" alone gives "a@x"; with email2 "b@x" it gives "a@x;b@x". An empty email1 with a
    // set email2 gives a leading ";".
    return email2.isEmpty() ? email1 : email1 + QLatin1Char(';') + email2;
}

QDateTime Subscription::lastRunAfter(const QDate& today) const {
    const QTime runTime = lastRun.time();
    // Only the time of day of the previous run is kept, placed on today: a last run at 07:30 gives
    // 07:30 today. An invalid last run has an invalid time, so midnight is used.
    return QDateTime(today, runTime.isValid() ? runTime : QTime(0, 0));
}

QDateTime Subscription::nextRunAfter(const QDate& today) const {
    // Counted from today rather than from the due moment. With days 7 and a last run at 07:30, a
    // run today sets the next run seven days on at 07:30, however long it was overdue.
    return QDateTime(today.addDays(days), lastRunAfter(today).time());
}

} // namespace zelvan::reports
