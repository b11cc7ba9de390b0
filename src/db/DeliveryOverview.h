#pragma once

#include "db/LedgerEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zelvan::db {
class MainConnection;

// What the deliveries tab reads: the ledger's rows without the stored letter and snapshot, newest first,
// the subscriptions a person can pick, and how many deliveries need a person.
class DeliveryOverview {
public:
    struct Filter {
        QStringList states;     // empty: every state
        int subscriptionId = 0; // 0: every subscription
    };
    struct SubscriptionName {
        int id = 0;
        QString description;
        bool active = false;
    };
    // The states that need a person: not sent and not tried again on its own, or not for long.
    static QStringList attentionStates();
    // Deliveries that came to such a state longer ago than this no longer count as news.
    static constexpr int kAttentionDays = 7;

    explicit DeliveryOverview(MainConnection& connection) : m_connection(connection) {}

    bool available();
    // At most limit rows, newest first.
    QList<LedgerEntry> rows(const Filter& filter, int limit);
    // The subscriptions of the company, by id.
    QList<SubscriptionName> subscriptions(int company);
    // Deliveries that came to an attention state in the last kAttentionDays; 0 without the ledger.
    int needingAttention();

private:
    MainConnection& m_connection;
};

} // namespace zelvan::db
