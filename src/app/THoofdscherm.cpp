#include "app/THoofdscherm.h"

#include "app/Artwork.h"
#include "app/DeliveriesTab.h"
#include "app/LogMemo.h"
#include "app/ProgramName.h"
#include "app/QtShellActions.h"
#include "app/SettingsStore.h"
#include "app/SmsSettingsReader.h"
#include "app/TrayStatus.h"
#include "app/VersionInfoReader.h"
#include "app/WorkingFolders.h"
#include "core/Clock.h"
#include "reports/DeliveryStatus.h"
#include "reports/TickInputs.h"
#include "sms/TWebPost.h"
#include "update/TQdrAppUpdate.h"
#include "update/UpdateBackup.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

namespace zelvan::app {

namespace {
constexpr int kFirstTickMs = 15000;

StoredProperty textProperty(const char* element, QLineEdit* box) {
    return {QString::fromLatin1(element),
            StoredProperty::Kind::Text,
            0,
            0,
            [box] { return QVariant(box->text()); },
            [box](const QVariant& value) { box->setText(value.toString()); }};
}

StoredProperty checkedProperty(const char* element, QCheckBox* box) {
    return {QString::fromLatin1(element),
            StoredProperty::Kind::YesNo,
            0,
            0,
            [box] { return QVariant(box->isChecked()); },
            [box](const QVariant& value) { box->setChecked(value.toBool()); }};
}

template <typename Control> StoredProperty integerProperty(const char* element, Control* control) {
    return {QString::fromLatin1(element),
            StoredProperty::Kind::Integer,
            control->minimum(),
            control->maximum(),
            [control] { return QVariant(control->value()); },
            [control](const QVariant& value) { control->setValue(value.toInt()); }};
}
} // namespace

THoofdscherm::THoofdscherm(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs,
                           QWidget* parent, core::ShellActions* shell)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_programFolder(std::move(programFolder)), m_clock(clock), m_log(clock),
      // The embedded database's getdate() is this computer's clock, as the program reads it.
      ADO([this] { return databaseSettings(); }, m_programFolder, &m_clock),
      RapportDatabase([this] { return databaseSettings(); }), m_data(ADO),
      m_transactionLog(ADO, m_log, [this] { return m_ui.Gebruikersnummer->value(); }),
      m_connectionTest(ADO, dialogs, m_log),
      m_ledger(ADO, QSysInfo::machineHostName() + QLatin1Char(':') +
                        QString::number(QCoreApplication::applicationPid())),
      m_claim(ADO), m_mailer(m_log, m_clock), m_deliveryOverview(ADO) {
    m_ui.setupUi(this);
    LogMemo::follow(m_log, *m_ui.Logboek);
    setWindowIcon(Artwork::applicationIcon());
    setupTray();
    Transparanties = new QTimer(this);
    Transparanties->setObjectName(QStringLiteral("Transparanties"));
    Transparanties->setInterval(kFirstTickMs);
    setupReports(dialogs);
    VersionInfoReader1 = new VersionInfoReader(this);
    VersionInfoReader1->setObjectName(QStringLiteral("VersionInfoReader1"));
    if (!shell) {
        m_desktop = std::make_unique<QtShellActions>();
        shell = m_desktop.get();
    }
    setupLiveUpdate(dialogs, *shell);
    setupDeliveries(*shell);
    setupSms(dialogs);
    m_settings = std::make_unique<SettingsStore>(m_programFolder + QStringLiteral("ZelvanVODO.xml"),
                                                 QStringLiteral("Hoofdscherm"), storedProperties());
    connectHandlers();
    Transparanties->start();
    m_log.guard([this] { FormCreate(); });
}

// Both connections are rebuilt from the edits as they read at every connect.
db::DatabaseSettings THoofdscherm::databaseSettings() const {
    return {m_ui.xLoginServer->text(), m_ui.xLoginDatabase->text(), m_ui.xLoginSQL->text(),
            m_ui.xPaswoordSQL->text(), m_ui.xODBC->text()};
}

void THoofdscherm::setupReports(core::Dialogs& dialogs) {
    using namespace reports;
    m_reportRun = std::make_unique<ReportRun>(ReportRun::Parts{m_data, RapportDatabase, ReportDesignerDialog1,
                                                               m_log, dialogs, m_clock, m_programFolder});
    m_delivery = std::make_unique<ReportDelivery>(ReportDelivery::Parts{
        *m_reportRun, m_mailer, m_ledger, m_log, m_clock, m_programFolder, &m_deliveryEvents});
    m_tick = std::make_unique<ReportTick>(
        ReportTick::Parts{m_data, ADO, m_ledger, m_claim, *m_delivery, m_log, m_clock, &m_deliveryEvents});
    m_manualDelivery = std::make_unique<ManualDelivery>(
        ManualDelivery::Parts{m_data, m_ledger, m_claim, *m_delivery, m_log, m_clock});
    m_scheduler = std::make_unique<ReportScheduler>(
        m_data, *m_tick, *Transparanties,
        ReportScheduler::Controls{[this] { refreshCaption(); },
                                  [this] { return m_ui.VODO_Controle->isChecked(); },
                                  [this] { return m_ui.TrackTransparantie->value(); },
                                  [this] { return m_ui.chkVerwijderen->isChecked(); },
                                  [this] { return retryWaits(); }, [this] { return m_version; }});
    m_invoiceExport = std::make_unique<InvoiceExport>(RapportDatabase, ReportDesignerDialog1, dialogs);
}

// A list the program cannot read is said once; the standard waits apply meanwhile.
reports::RetryWaits THoofdscherm::retryWaits() {
    if (const std::optional<reports::RetryWaits> waits = reports::RetryWaits::parse(m_retryWaits))
        return *waits;
    if (!m_retryWaitsRefused) {
        m_retryWaitsRefused = true;
        m_log.AddLogLine(
            QStringLiteral(" - Herhaalwachttijden_Text \"%1\" in ZelvanVODO.xml is geen lijst als "
                           "\"%2\"; die standaard geldt")
                .arg(m_retryWaits, reports::RetryWaits::standardText()));
    }
    return reports::RetryWaits();
}

void THoofdscherm::setupLiveUpdate(core::Dialogs& dialogs, core::ShellActions& shell) {
    QdrAppUpdate1 =
        new update::TQdrAppUpdate({m_programFolder, dialogs, shell, m_updateWindows, m_log}, this);
    QdrAppUpdate1->setObjectName(QStringLiteral("QdrAppUpdate1"));
    QdrAppUpdate1->Font = QFont(QStringLiteral("Segoe UI"));
    QdrAppUpdate1->Font.setPixelSize(12);
    QdrAppUpdate1->FontReadme = QFont(QStringLiteral("Arial"));
    QdrAppUpdate1->FontReadme.setPixelSize(12);
    QdrAppUpdate1->UpdateFileURL =
        QStringLiteral("http://" ZELVAN_UPDATE_HOST "/liveupdate/ZelvanVODO/Updates.txt");
    QdrAppUpdate1->UpdatePageURL = QStringLiteral("http://" ZELVAN_WEBSITE_HOST);
}

void THoofdscherm::setupSms(core::Dialogs& dialogs) {
    WebPost1 = new sms::TWebPost(dialogs, this);
    WebPost1->setObjectName(QStringLiteral("WebPost1"));
    WebPost1->Agent = QStringLiteral("Zelvan");
    WebPost1->Port = 80;
    WebPost1->OnError = [this](QObject* sender, const QString& text, int code) {
        WebPost1Error(sender, text, code);
    };
    m_sms = std::make_unique<sms::SmsGateway>([this] { return readSmsSettings(m_data.ADOConstanten); },
                                              *WebPost1, m_log);
}

// The tab shows the ledger, the tray whether it needs a person; both follow every write of the scheduled
// work, and what a person asks for on the tab is done by the same delivery as a tick's.
void THoofdscherm::setupDeliveries(core::ShellActions& shell) {
    m_deliveriesTab = new DeliveriesTab(m_deliveryOverview, shell);
    m_ui.RzPageControl1->insertTab(2, m_deliveriesTab, QStringLiteral("Verzendingen"));
    connect(&m_deliveryEvents, &reports::DeliveryEvents::ledgerChanged, this,
            [this] { m_log.guard([this] { deliveriesChanged(); }); });
    connect(&m_deliveryEvents, &reports::DeliveryEvents::givenUp, this,
            [this](const QString& description) { m_trayStatus->announceGivenUp(description); });
    connect(m_deliveriesTab, &DeliveriesTab::resendRequested, this, [this](int deliveryId) {
        deliverByHand([this, deliveryId](const reports::TickInputs& inputs) {
            m_manualDelivery->resend(deliveryId, inputs);
        });
    });
    connect(m_deliveriesTab, &DeliveriesTab::sendNowRequested, this, [this](int subscriptionId) {
        deliverByHand([this, subscriptionId](const reports::TickInputs& inputs) {
            m_manualDelivery->sendNow(subscriptionId, inputs);
        });
    });
}

void THoofdscherm::deliverByHand(const std::function<void(const reports::TickInputs&)>& delivery) {
    // As a tick, it lets events through while it works: no tick may start meanwhile.
    const bool scheduled = Transparanties->isActive();
    Transparanties->stop();
    m_deliveriesTab->setSending(true);
    m_log.guard([this, &delivery] { delivery(m_scheduler->readInputs()); });
    m_deliveriesTab->setSending(false);
    if (scheduled)
        Transparanties->start();
    m_log.guard([this] { deliveriesChanged(); });
}

void THoofdscherm::deliveriesChanged() {
    m_deliveriesTab->refresh();
    m_trayStatus->setAttention(m_deliveryOverview.needingAttention());
}

THoofdscherm::~THoofdscherm() {
    m_settings->saveIfUnsaved();
    m_settings.reset();
}

void THoofdscherm::setupTray() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Update1 = PopupMenu1->addAction(QStringLiteral("Update"));
    Update1->setObjectName(QStringLiteral("Update1"));
    Details1 = PopupMenu1->addAction(QStringLiteral("Details"));
    Details1->setObjectName(QStringLiteral("Details1"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Sluirten1 = PopupMenu1->addAction(QStringLiteral("Sluiten"));
    Sluirten1->setObjectName(QStringLiteral("Sluirten1"));

    RzTrayIcon1 = new QSystemTrayIcon(Artwork::applicationIcon(), this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setToolTip(QStringLiteral("Viruv Zelvan"));
    RzTrayIcon1->setContextMenu(PopupMenu1);
    m_trayStatus = std::make_unique<TrayStatus>(*RzTrayIcon1);
}

template <typename Sender, typename Signal>
void THoofdscherm::onSignal(Sender* sender, Signal signal, void (THoofdscherm::*handler)()) {
    connect(sender, signal, this, [this, handler] { m_log.guard([this, handler] { (this->*handler)(); }); });
}

void THoofdscherm::connectHandlers() {
    onSignal(m_ui.Button3, &QPushButton::clicked, &THoofdscherm::Button3Click);
    onSignal(m_ui.Button4, &QPushButton::clicked, &THoofdscherm::Button4Click);
    onSignal(m_ui.Button5, &QPushButton::clicked, &THoofdscherm::Button5Click);
    onSignal(Sluirten1, &QAction::triggered, &THoofdscherm::Sluirten1Click);
    onSignal(Details1, &QAction::triggered, &THoofdscherm::Details1Click);
    onSignal(m_ui.TrackTransparantie, &QSlider::valueChanged, &THoofdscherm::TrackTransparantieChange);
    onSignal(Transparanties, &QTimer::timeout, &THoofdscherm::TransparantiesTimer);
    onSignal(m_ui.SpeedButton4, &QPushButton::clicked, &THoofdscherm::SpeedButton4Click);
    onSignal(Update1, &QAction::triggered, &THoofdscherm::Update1Click);
    onSignal(m_ui.Button2, &QPushButton::clicked, &THoofdscherm::Button2Click);
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trays that speak StatusNotifierItem report every click as Trigger, never as DoubleClick.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_log.guard([this] { Details1Click(); });
    });
}

QList<StoredProperty> THoofdscherm::storedProperties() {
    return {textProperty("xLoginDatabase_Text", m_ui.xLoginDatabase),
            textProperty("xLoginServer_Text", m_ui.xLoginServer),
            textProperty("xLoginSQL_Text", m_ui.xLoginSQL),
            textProperty("xPaswoordSQL_Text", m_ui.xPaswoordSQL),
            checkedProperty("VODO_Controle_Checked", m_ui.VODO_Controle),
            textProperty("xODBC_Text", m_ui.xODBC),
            integerProperty("TrackTransparantie_Position", m_ui.TrackTransparantie),
            integerProperty("Gebruikersnummer_Value", m_ui.Gebruikersnummer),
            textProperty("SMSTestnummer_Text", m_ui.SMSTestnummer),
            textProperty("SMSTestbericht_Text", m_ui.SMSTestbericht),
            checkedProperty("chkVerwijderen_Checked", m_ui.chkVerwijderen),
            {QStringLiteral("Herhaalwachttijden_Text"), StoredProperty::Kind::Text, 0, 0,
             [this] { return QVariant(m_retryWaits); },
             [this](const QVariant& value) { m_retryWaits = value.toString(); }}};
}

void THoofdscherm::FormCreate() {
    WorkingFolders::create(m_programFolder);
    m_settings->restore();
    VersionInfoReader1->setFileName(QCoreApplication::applicationFilePath());
    VersionInfoReader1->ReadVersionInfo();
    m_version = VersionInfoReader1->value(QStringLiteral("InternalFileVersion"));
    setCaption(versionCaption());
    QdrAppUpdate1->Version = m_version;
}

QString THoofdscherm::versionCaption() const {
    return programCaption() + QStringLiteral(" - v") + m_version;
}

void THoofdscherm::setCaption(const QString& caption) {
    setWindowTitle(caption);
    m_trayStatus->setCaption(caption);
}

void THoofdscherm::Button3Click() {
    m_connectionTest.Button3Click();
}

void THoofdscherm::Button4Click() {
    m_settings->save();
    // Without a system tray a hidden window could never be brought back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void THoofdscherm::Button5Click() {
    if (ADO.connected())
        ADO.close();
    close();
}

void THoofdscherm::Sluirten1Click() {
    Button5Click();
}

void THoofdscherm::Details1Click() {
    showNormal();
    raise();
    activateWindow();
}

void THoofdscherm::TrackTransparantieChange() {
    m_ui.TrackTransparantie->setToolTip(QString::number(m_ui.TrackTransparantie->value()) +
                                        QStringLiteral(" minuten"));
}

void THoofdscherm::TransparantiesTimer() {
    // The tick lets events through between its reports: the tab must not start a delivery meanwhile.
    m_deliveriesTab->setSending(true);
    const auto done = qScopeGuard([this] { m_deliveriesTab->setSending(false); });
    m_scheduler->TransparantiesTimer();
}

bool THoofdscherm::runOnce() {
    m_settings->keepFileUnchanged();
    m_ui.VODO_Controle->setChecked(true);
    // No second tick may start while this one lets pending events through.
    Transparanties->stop();
    bool complete = false;
    m_log.guard([this, &complete] { complete = m_scheduler->TransparantiesTimer().complete(); });
    Transparanties->stop();
    return complete;
}

bool THoofdscherm::printStatus(QTextStream& out) {
    m_settings->keepFileUnchanged();
    Transparanties->stop();
    bool healthy = false;
    m_log.guard([this, &out, &healthy] { healthy = reports::DeliveryStatus::print(m_ledger, out); });
    return healthy;
}

void THoofdscherm::refreshCaption() {
    setCaption(versionCaption() + QStringLiteral(" (") +
               m_clock.now().toString(QStringLiteral("dd-MM-yyyy HH:mm")) + QStringLiteral(")"));
}

void THoofdscherm::SpeedButton4Click() {
    update::UpdateBackup::copyExecutable(m_programFolder, QCoreApplication::applicationFilePath());
    QdrAppUpdate1->CheckForUpdate(false);
}

void THoofdscherm::Update1Click() {
    SpeedButton4Click();
}

void THoofdscherm::Button2Click() {
    VerzendenSMSViaGateway(m_ui.SMSTestbericht->text(), m_ui.SMSTestnummer->text());
}

void THoofdscherm::VerzendenSMSViaGateway(const QString& message, const QString& number) {
    m_sms->VerzendenSMSViaGateway(message, number);
}

void THoofdscherm::WebPost1Error(QObject* Sender, const QString& ErrorStr, int ErrorCode) {
    m_sms->WebPost1Error(Sender, ErrorStr, ErrorCode);
}

void THoofdscherm::LogTransactie(int ritstaat, int rit, int wagen, int chauffeur, int code,
                                 const QString& opmerking) {
    m_transactionLog.LogTransactie(ritstaat, rit, wagen, chauffeur, code, opmerking);
}

bool THoofdscherm::DoShowInvoiceAsPDF(const QString& layoutFile, const QString& pdfFile) {
    return m_invoiceExport->DoShowInvoiceAsPDF(layoutFile, pdfFile);
}

void THoofdscherm::closeEvent(QCloseEvent* event) {
    m_log.guard([this] { m_settings->save(); });
    event->accept();
    QCoreApplication::quit();
}

void THoofdscherm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void THoofdscherm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
}

} // namespace zelvan::app
