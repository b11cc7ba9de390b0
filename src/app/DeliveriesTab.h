#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zelvan::core {
class ShellActions;
}

namespace zelvan::db {
class DeliveryOverview;
}

namespace zelvan::app {

class DeliveriesModel;

// The tab "Verzendingen": the delivery ledger with a filter by state and by subscription, and what a person
// can do with a delivery: send it again, open its kept PDF, or send a subscription's report now. Sending is
// asked for by signal; whoever does the scheduled work does it.
class DeliveriesTab : public QWidget {
    Q_OBJECT

public:
    DeliveriesTab(db::DeliveryOverview& overview, core::ShellActions& shell, QWidget* parent = nullptr);

    DeliveriesModel& model() { return *m_model; }
    QTableView* view() const { return m_view; }
    QComboBox* stateFilter() const { return m_stateFilter; }
    QComboBox* subscriptionFilter() const { return m_subscriptionFilter; }
    QPushButton* resendButton() const { return m_resend; }
    QPushButton* openPdfButton() const { return m_openPdf; }
    QPushButton* sendNowButton() const { return m_sendNow; }
    QLabel* notice() const { return m_notice; }

    // Reads the subscriptions and the deliveries again, keeping the selection; a hidden tab waits until it
    // is shown. A failure shows in the tab's notice line.
    void refresh();
    // While a delivery is under way nothing more can be sent from the tab.
    void setSending(bool sending);

signals:
    void resendRequested(int deliveryId);
    void sendNowRequested(int subscriptionId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* setupFilters();
    QWidget* setupButtons();
    void read();
    void fitColumns();
    void fillSubscriptions();
    void filterChanged();
    void updateButtons();
    void openPdf();
    // The delivery selected, -1 for none.
    int selectedRow() const;

    db::DeliveryOverview& m_overview;
    core::ShellActions& m_shell;
    DeliveriesModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QComboBox* m_stateFilter = nullptr;
    QComboBox* m_subscriptionFilter = nullptr;
    QPushButton* m_resend = nullptr;
    QPushButton* m_openPdf = nullptr;
    QPushButton* m_sendNow = nullptr;
    QLabel* m_notice = nullptr;
    bool m_stale = true;
    bool m_sending = false;
};

} // namespace zelvan::app
