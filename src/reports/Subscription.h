#pragma once

#include "mail/MailSubscription.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace zelvan::db {
class DataQuery;
} // namespace zelvan::db

namespace zelvan::reports {

// One report subscription (a row of Transparantie with its TransparantieParams), read once before its
// period is claimed. The report, its parameters and the covering letter all use this value, so the letter
// shows the period that was due even after the claim moved the row on.
struct Subscription {
    int id = 0;
    QString description; // tra_omschrijving
    QString layout;      // tra_locatie
    QString pdfLocation; // tra_locatie_pdf; empty: the export folder
    QString email1;
    QString email2;
    QDateTime lastRun;
    QDateTime nextRun;
    int days = 0;
    bool runOnce = false;
    int templateId = 0; // tra_startwaarde_1: the stored covering letter
    QList<QPair<QString, QString>> parameters;

    // The current row of a query on Transparantie; the parameters are not read.
    static Subscription fromRow(const db::DataQuery& row);
    // Stored in the ledger, so that a later attempt makes the same report with the same letter.
    QString toJson() const;
    static Subscription fromJson(const QString& json);

    mail::MailSubscription forMail() const;
    // The addresses of both recipient fields, as the covering letter joins them.
    QString recipients() const;
    // The due moment this value stands for, as the ledger names the period.
    QString period() const { return nextRun.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

    // The dates a run moves the subscription to: both take the time of day of the previous run, and the
    // next run is counted from today, so a subscription that was missed for a while runs once, without
    // catching up. An empty last run counts as 00:00.
    QDateTime lastRunAfter(const QDate& today) const;
    QDateTime nextRunAfter(const QDate& today) const;
};

} // namespace zelvan::reports
