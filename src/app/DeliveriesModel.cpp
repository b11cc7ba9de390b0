/*
 * Shows ledger entries from the delivery overview as a read-only table of eight columns. refresh
 * fetches rows under the current filter and then resets the model. data serves display and tooltip
 * text through text() and colours rows by state: an unknown entry gets amber, any other state in
 * the attention list gets pink. The State cell of an entry in the attention list also gets an
 * icon, a question mark for unknown and a warning otherwise. UTC times are shown as local time
 * without the year.
 */
#include "app/DeliveriesModel.h"

#include "reports/DeliveryStatus.h"

#include <QApplication>
#include <QBrush>
#include <QDateTime>
#include <QStyle>

namespace zelvan::app {

namespace {
// The year is left out for room: the newest deliveries come first.
const QString kShown = QStringLiteral("dd-MM HH:mm");

// The ledger keeps UTC; a person reads the time of this computer.
QString localTime(const QString& utc) {
    // Text that is not in this exact format gives an invalid time and an empty cell.
    QDateTime time = QDateTime::fromString(utc, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return {};
    // fromString yields local time; relabelling it as UTC without moving the clock fields makes
    // toLocalTime convert from UTC, so 12:00 UTC shows as 13:00 in a zone one hour ahead.
    time.setTimeSpec(Qt::UTC);
    return time.toLocalTime().toString(kShown);
}

QString periodText(const db::LedgerEntry& entry) {
    if (entry.byHand)
        return QStringLiteral("met de hand");
    const QDateTime period = QDateTime::fromString(entry.period, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The period is reformatted without any zone conversion, and text that does not parse is shown
    // unchanged.
    return period.isValid() ? period.toString(kShown) : entry.period;
}
} // namespace

DeliveriesModel::DeliveriesModel(db::DeliveryOverview& overview, QObject* parent)
    : QAbstractTableModel(parent), m_overview(overview) {}

void DeliveriesModel::refresh() {
    // The rows are read before beginResetModel, so a thrown database error leaves the model and
    // its views untouched.
    QList<db::LedgerEntry> entries = m_overview.rows(m_filter, kRowLimit);
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int DeliveriesModel::rowOf(int deliveryId) const {
    // Linear scan in shown order; the first match wins.
    for (int row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].id == deliveryId)
            return row;
    return -1;
}

bool DeliveriesModel::needsAttention(const QString& state) {
    return db::DeliveryOverview::attentionStates().contains(state);
}

int DeliveriesModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int DeliveriesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeliveriesModel::data(const QModelIndex& index, int role) const {
    // A row past the entries yields no data instead of reading out of range.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const db::LedgerEntry& entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the cells are narrow: the whole text on hovering
        return text(entry, index.column());
    case Qt::BackgroundRole:
        // unknown is checked before the attention list, so it keeps amber whether or not the list
        // holds it.
        if (entry.state == QLatin1String("unknown"))
            return QBrush(QColor(0xff, 0xe8, 0xb0));
        if (needsAttention(entry.state))
            return QBrush(QColor(0xff, 0xd0, 0xd0));
        return {};
    case Qt::DecorationRole:
        if (index.column() == State && needsAttention(entry.state))
            return QApplication::style()->standardIcon(entry.state == QLatin1String("unknown")
                                                           ? QStyle::SP_MessageBoxQuestion
                                                           : QStyle::SP_MessageBoxWarning);
        return {};
    default:
        return {};
    }
}

QVariant DeliveriesModel::text(const db::LedgerEntry& entry, int column) const {
    switch (column) {
    case Time:
        return localTime(entry.createdUtc);
    case Subscription:
        return QStringLiteral("%1 %2").arg(QString::number(entry.subscriptionId), entry.description);
    case Period:
        return periodText(entry);
    case Recipients:
        return entry.recipients;
    case State:
        return reports::DeliveryStatus::stateName(entry.state);
    case Attempts:
        // Returned as a number, not text.
        return entry.attempts;
    case NextAttempt:
        // Only failed entries show a next attempt; every other state leaves the cell empty.
        return entry.state == QLatin1String("failed") ? localTime(entry.nextAttemptUtc) : QString();
    case LastError:
        // A sent entry shows no error, whatever lastError holds.
        return entry.state == QLatin1String("sent") ? QString() : entry.lastError;
    default:
        return {};
    }
}

QVariant DeliveriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and other roles get the base class defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headers{QStringLiteral("Tijd"),
                                     QStringLiteral("Abonnement"),
                                     QStringLiteral("Periode"),
                                     QStringLiteral("Ontvangers"),
                                     QStringLiteral("Status"),
                                     QStringLiteral("Pogingen"),
                                     QStringLiteral("Volgende poging"),
                                     QStringLiteral("Laatste fout")};
    // value() gives an empty string for a section outside the eight headers.
    return headers.value(section);
}

} // namespace zelvan::app
