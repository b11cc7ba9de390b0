/*
 * Builds the deliveries tab from a filter bar (state, subscription, send now), the ledger table
 * and a button bar (notice, open PDF, resend). Reading is lazy: refresh only marks the tab stale
 * and reads at once if it is visible, and showEvent catches up when a stale tab is shown. read
 * refills the subscription list, hands both filters to the model, reloads it and reselects the
 * earlier delivery by id. The buttons follow the selection, the sending flag and the chosen
 * subscription, and the sending itself is left to whoever handles sendNowRequested and
 * resendRequested.
 */
#include "app/DeliveriesTab.h"

#include "app/DeliveriesModel.h"
#include "core/AppError.h"
#include "core/ShellActions.h"
#include "db/DeliveryOverview.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace zelvan::app {

namespace {
// The program serves one company.
constexpr int kCompany = 1;
// Item role on the subscription combo holding whether that subscription is active; updateButtons
// reads it.
constexpr int kActiveRole = Qt::UserRole + 1;
} // namespace

DeliveriesTab::DeliveriesTab(db::DeliveryOverview& overview, core::ShellActions& shell, QWidget* parent)
    : QWidget(parent), m_overview(overview), m_shell(shell) {
    setObjectName(QStringLiteral("Verzendingen"));
    m_model = new DeliveriesModel(overview, this);
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("VerzendingenTabel"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setWordWrap(false);
    // setModel gives the view a new selection model, so this connect must come after it.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeliveriesTab::updateButtons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(setupFilters());
    layout->addWidget(m_view, 1);
    layout->addWidget(setupButtons());
    // updateButtons uses widgets made in both bars, so it can only run once both exist.
    updateButtons();
}

QWidget* DeliveriesTab::setupFilters() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stateFilter = new QComboBox;
    m_stateFilter->setObjectName(QStringLiteral("VerzendingenStatus"));
    // Each caption carries as item data the ledger states it selects, which read passes into the
    // model's filter; Onderweg covers two states and Alle carries an empty list.
    const QList<QPair<QString, QStringList>> choices{
        {QStringLiteral("Alle"), {}},
        {QStringLiteral("Aandacht nodig"), db::DeliveryOverview::attentionStates()},
        {QStringLiteral("Verzonden"), {QStringLiteral("sent")}},
        {QStringLiteral("Mislukt"), {QStringLiteral("failed")}},
        {QStringLiteral("Opgegeven"), {QStringLiteral("given_up")}},
        {QStringLiteral("Onbekend"), {QStringLiteral("unknown")}},
        {QStringLiteral("Onderweg"), {QStringLiteral("claimed"), QStringLiteral("sending")}}};
    for (const auto& [caption, states] : choices)
        m_stateFilter->addItem(caption, states);
    m_subscriptionFilter = new QComboBox;
    m_subscriptionFilter->setObjectName(QStringLiteral("VerzendingenAbonnement"));
    m_subscriptionFilter->setMinimumWidth(260);
    m_sendNow = new QPushButton(QStringLiteral("Nu verzenden"));
    m_sendNow->setObjectName(QStringLiteral("NuVerzenden"));
    layout->addWidget(new QLabel(QStringLiteral("Status")));
    layout->addWidget(m_stateFilter);
    layout->addWidget(new QLabel(QStringLiteral("Abonnement")));
    layout->addWidget(m_subscriptionFilter, 1);
    layout->addWidget(m_sendNow);
    connect(m_stateFilter, &QComboBox::currentIndexChanged, this, &DeliveriesTab::filterChanged);
    connect(m_subscriptionFilter, &QComboBox::currentIndexChanged, this, &DeliveriesTab::filterChanged);
    // Emits the chosen subscription id; the button is enabled only when that id is above 0 and the
    // subscription is active.
    connect(m_sendNow, &QPushButton::clicked, this,
            [this] { emit sendNowRequested(m_subscriptionFilter->currentData().toInt()); });
    return bar;
}

QWidget* DeliveriesTab::setupButtons() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notice = new QLabel;
    m_notice->setObjectName(QStringLiteral("VerzendingenMelding"));
    m_notice->setWordWrap(true);
    m_openPdf = new QPushButton(QStringLiteral("PDF openen"));
    m_openPdf->setObjectName(QStringLiteral("PdfOpenen"));
    m_resend = new QPushButton(QStringLiteral("Opnieuw verzenden"));
    m_resend->setObjectName(QStringLiteral("OpnieuwVerzenden"));
    layout->addWidget(m_notice, 1);
    layout->addWidget(m_openPdf);
    layout->addWidget(m_resend);
    connect(m_openPdf, &QPushButton::clicked, this, &DeliveriesTab::openPdf);
    connect(m_resend, &QPushButton::clicked, this, [this] {
        // Nothing is emitted without a selection.
        if (const int row = selectedRow(); row >= 0)
            emit resendRequested(m_model->entry(row).id);
    });
    return bar;
}

void DeliveriesTab::refresh() {
    // Marked stale first, so a hidden tab reads when it is next shown instead of querying now.
    m_stale = true;
    if (isVisible())
        read();
}

void DeliveriesTab::setSending(bool sending) {
    m_sending = sending;
    updateButtons();
}

void DeliveriesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale)
        read();
}

void DeliveriesTab::read() {
    // The selection is remembered by delivery id, not by row, because the reload may move it; 0
    // when nothing is selected.
    const int row = selectedRow();
    const int selected = row >= 0 ? m_model->entry(row).id : 0;
    try {
        // Returns from read early, so the tab stays stale and neither the selection nor the
        // buttons are touched.
        if (!m_overview.available()) {
            m_notice->setText(
                QStringLiteral("De database heeft geen tabel delivery_ledger: er is niets bekend "
                               "over verzonden rapporten."));
            return;
        }
        // Refilled first, so the filter below reads the choice as it stands after the refill.
        fillSubscriptions();
        m_model->setFilter(
            {m_stateFilter->currentData().toStringList(), m_subscriptionFilter->currentData().toInt()});
        m_model->refresh();
        fitColumns();
        // Cleared only after a successful reload; after an error the next show or filter change
        // reads again.
        m_stale = false;
        m_notice->clear();
    } catch (const std::exception& error) {
        // The model keeps its old rows here, since refresh raises before resetting.
        m_notice->setText(QStringLiteral("Verzendingen niet gelezen: ") + core::errorMessage(error));
    }
    // Runs after success and after a caught error: the earlier delivery is selected again if it is
    // still among the rows.
    if (const int again = m_model->rowOf(selected); again >= 0)
        m_view->selectRow(again);
    updateButtons();
}

// The choice stays with its subscription while the list changes around it.
// The window has a fixed size: no column but the last error takes more than its share, and every cell
// shows its whole text as its tip.
void DeliveriesTab::fitColumns() {
    constexpr int kWidest = 130;
    // Columns before LastError are fitted and then capped, so a 200-pixel column becomes 130;
    // LastError stretches as the last section.
    m_view->resizeColumnsToContents();
    for (int column = 0; column < DeliveriesModel::LastError; ++column)
        m_view->setColumnWidth(column, qMin(m_view->columnWidth(column), kWidest));
}

void DeliveriesTab::fillSubscriptions() {
    const int chosen = m_subscriptionFilter->currentData().toInt();
    // Blocks currentIndexChanged during the clear and refill, which would otherwise call
    // filterChanged and start another read from inside this one.
    const QSignalBlocker quiet(m_subscriptionFilter);
    m_subscriptionFilter->clear();
    // Id 0 stands for all subscriptions; updateButtons keeps send now off for it.
    m_subscriptionFilter->addItem(QStringLiteral("Alle abonnementen"), 0);
    for (const auto& subscription : m_overview.subscriptions(kCompany)) {
        QString caption =
            QStringLiteral("%1 %2").arg(QString::number(subscription.id), subscription.description);
        if (!subscription.active)
            caption += QStringLiteral(" (niet actief)");
        m_subscriptionFilter->addItem(caption, subscription.id);
        // The active flag goes on the item just added, which is the last index.
        m_subscriptionFilter->setItemData(m_subscriptionFilter->count() - 1, subscription.active,
                                          kActiveRole);
    }
    // findData gives -1 when the earlier choice is no longer listed, and qMax turns that into
    // index 0, all subscriptions.
    m_subscriptionFilter->setCurrentIndex(qMax(0, m_subscriptionFilter->findData(chosen)));
}

void DeliveriesTab::filterChanged() {
    // Marked stale so that a failed read is tried again at the next show.
    m_stale = true;
    read();
}

void DeliveriesTab::updateButtons() {
    const int row = selectedRow();
    // Resend only while not sending, with a row selected, and for a state in the attention list.
    m_resend->setEnabled(!m_sending && row >= 0 &&
                         DeliveriesModel::needsAttention(m_model->entry(row).state));
    // Open PDF only when the stored path names an existing file.
    m_openPdf->setEnabled(row >= 0 && QFileInfo(m_model->entry(row).pdfPath).isFile());
    // A subscription that is switched off is not sent by hand either.
    m_sendNow->setEnabled(!m_sending && m_subscriptionFilter->currentData().toInt() > 0 &&
                          m_subscriptionFilter->currentData(kActiveRole).toBool());
}

void DeliveriesTab::openPdf() {
    if (const int row = selectedRow(); row >= 0)
        m_shell.openUrl(QUrl::fromLocalFile(m_model->entry(row).pdfPath).toString());
}

int DeliveriesTab::selectedRow() const {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // Single selection mode allows at most one selected row.
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace zelvan::app
