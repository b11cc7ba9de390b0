#pragma once

#include "db/DeliveryOverview.h"

#include <QAbstractTableModel>

namespace zelvan::app {

// The delivery ledger as a table, newest first: time, subscription, period, recipients, state, attempts,
// next attempt and last error. It reads through the database layer at every refresh, with the filter as
// part of the query; the deliveries that need a person stand out by colour and icon.
class DeliveriesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Time,
        Subscription,
        Period,
        Recipients,
        State,
        Attempts,
        NextAttempt,
        LastError,
        ColumnCount
    };
    // The most rows read at once: the ledger grows by every report ever sent.
    static constexpr int kRowLimit = 500;

    explicit DeliveriesModel(db::DeliveryOverview& overview, QObject* parent = nullptr);

    void setFilter(const db::DeliveryOverview::Filter& filter) { m_filter = filter; }
    // Reads the rows again; a database failure is raised and leaves the rows as they were.
    void refresh();
    const db::LedgerEntry& entry(int row) const { return m_entries.at(row); }
    // -1 when the delivery is not shown.
    int rowOf(int deliveryId) const;

    static bool needsAttention(const QString& state);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant text(const db::LedgerEntry& entry, int column) const;

    db::DeliveryOverview& m_overview;
    db::DeliveryOverview::Filter m_filter;
    QList<db::LedgerEntry> m_entries;
};

} // namespace zelvan::app
