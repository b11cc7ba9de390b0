#pragma once

#include <QObject>
#include <QString>

namespace zelvan::reports {

// What the scheduled work tells whoever shows it: the ledger changed (after every delivery and every
// tick), and a report was given up. Emitted on the thread that does the work.
class DeliveryEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void ledgerChanged();
    // description: the subscription's tra_omschrijving.
    void givenUp(const QString& description);
};

} // namespace zelvan::reports
