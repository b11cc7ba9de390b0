#pragma once

#include <QString>

namespace zelvan::db {
// One row of the delivery ledger as read: a delivery of one period of a subscription.
struct LedgerEntry {
    int id = 0;
    int subscriptionId = 0;
    // The due moment that was claimed, "yyyy-MM-dd HH:mm:ss"; sent by hand: the moment it was asked
    // for, "yyyy-MM-ddTHH:mm:ss", which no period of the schedule can equal.
    QString period;
    bool byHand = false;
    QString description;
    QString layout;
    QString snapshot;          // the subscription as read before the claim
    QString recipients;        // every address, as the subscription names them
    QString pendingRecipients; // addresses still to try after a temporary refusal; empty: all
    QString refusedRecipients; // addresses refused for good, each with the server's reply
    QString pdfPath;
    QString pdfSha256;
    QString letter; // the covering letter as composed for the first attempt
    QString state;
    int attempts = 0;
    QString nextAttemptUtc;
    QString lastError;
    QString serverReply;
    QString messageId;
    QString stateSinceUtc;
    QString sentUtc;
    QString createdUtc;
};

} // namespace zelvan::db
