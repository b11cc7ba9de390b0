#include "app/THoofdscherm.h"

#include "app/Artwork.h"
#include "app/LogMemo.h"
#include "app/ProgramName.h"
#include "app/QtShellActions.h"
#include "app/VersionInfoReader.h"
#include "app/WorkingFolders.h"
#include "core/Clock.h"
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
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

namespace zelvan::app {

namespace {
constexpr int kFirstTickMs = 15000;

} // namespace

THoofdscherm::THoofdscherm(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs,
                           QWidget* parent, core::ShellActions* shell)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_programFolder(std::move(programFolder)), m_clock(clock), m_log(clock),
      ADO([this] { return databaseSettings(); }, m_programFolder),
      RapportDatabase([this] { return databaseSettings(); }),
      m_settings(m_programFolder + QStringLiteral("ZelvanVODO.xml")), m_data(ADO),
      m_transactionLog(ADO, m_log, [this] { return m_settings.values().userNumber; }),
      m_connectionTest(ADO, dialogs, m_log), m_reportParameters(m_data) {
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
    setupLiveUpdate(dialogs, shell);
    setupSms(dialogs);
    bindSettings();
    connectHandlers();
    Transparanties->start();
    m_log.guard([this] { FormCreate(); });
}

// Both connections are rebuilt from the settings as they are at every connect.
db::DatabaseSettings THoofdscherm::databaseSettings() const {
    return m_settings.values().database();
}

void THoofdscherm::setupReports(core::Dialogs& dialogs) {
    ReportDesignerDialog1.setBeforeOpenDataset([this](engine::ReportDataset& dataset) {
        m_reportParameters.ReportDesignerDialog1BeforeOpenDataset(dataset);
    });
    m_reportRun = std::make_unique<reports::ReportRun>(
        reports::ReportRun::Parts{m_data, RapportDatabase, ReportDesignerDialog1, m_log, dialogs, m_clock,
                                  m_schedulerState, m_programFolder, [this] { return m_version; },
                                  [this] { return m_settings.values().deleteAfterSending; }});
    m_scheduler = std::make_unique<reports::ReportScheduler>(
        m_data, m_schedulerState, *m_reportRun, *Transparanties, m_clock,
        reports::ReportScheduler::Controls{[this] { refreshCaption(); },
                                           [this] { return m_settings.values().schedulingEnabled; },
                                           [this] { return m_settings.values().intervalMinutes; }});
    m_invoiceExport =
        std::make_unique<reports::InvoiceExport>(RapportDatabase, ReportDesignerDialog1, dialogs);
}

void THoofdscherm::setupLiveUpdate(core::Dialogs& dialogs, core::ShellActions* shell) {
    if (!shell) {
        m_desktop = std::make_unique<QtShellActions>();
        shell = m_desktop.get();
    }
    QdrAppUpdate1 =
        new update::TQdrAppUpdate({m_programFolder, dialogs, *shell, m_updateWindows, m_log}, this);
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
    m_sms = std::make_unique<sms::SmsGateway>(m_data.ADOConstanten, *WebPost1, m_log);
}

THoofdscherm::~THoofdscherm() {
    m_settings.saveIfUnsaved();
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
        if (reason == QSystemTrayIcon::DoubleClick)
            m_log.guard([this] { Details1Click(); });
    });
}

// The controls show the settings model and write every edit back to it at once, so that whatever reads the
// settings sees what the window shows.
void THoofdscherm::bindSettings() {
    auto onEdit = [this](QLineEdit* edit, QString ProgramSettings::*field) {
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            m_settings.update([&](ProgramSettings& values) { values.*field = text; });
        });
    };
    onEdit(m_ui.xLoginServer, &ProgramSettings::databaseServer);
    onEdit(m_ui.xLoginDatabase, &ProgramSettings::databaseName);
    onEdit(m_ui.xLoginSQL, &ProgramSettings::login);
    onEdit(m_ui.xPaswoordSQL, &ProgramSettings::password);
    onEdit(m_ui.xODBC, &ProgramSettings::odbcDataSource);
    onEdit(m_ui.SMSTestnummer, &ProgramSettings::smsTestNumber);
    onEdit(m_ui.SMSTestbericht, &ProgramSettings::smsTestMessage);
    auto onCheck = [this](QCheckBox* box, bool ProgramSettings::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool checked) {
            m_settings.update([&](ProgramSettings& values) { values.*field = checked; });
        });
    };
    onCheck(m_ui.VODO_Controle, &ProgramSettings::schedulingEnabled);
    onCheck(m_ui.chkVerwijderen, &ProgramSettings::deleteAfterSending);
    connect(m_ui.TrackTransparantie, &QSlider::valueChanged, this, [this](int minutes) {
        m_settings.update([&](ProgramSettings& values) { values.intervalMinutes = minutes; });
    });
    connect(m_ui.Gebruikersnummer, qOverload<int>(&QSpinBox::valueChanged), this, [this](int number) {
        m_settings.update([&](ProgramSettings& values) { values.userNumber = number; });
    });
    connect(&m_settings, &SettingsModel::changed, this, &THoofdscherm::showSettings);
    showSettings();
}

// Only a control whose value differs is set: an edit keeps its cursor, and the track bar's change handler
// runs only for a real move.
void THoofdscherm::showSettings() {
    const ProgramSettings& values = m_settings.values();
    auto showText = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    showText(m_ui.xLoginServer, values.databaseServer);
    showText(m_ui.xLoginDatabase, values.databaseName);
    showText(m_ui.xLoginSQL, values.login);
    showText(m_ui.xPaswoordSQL, values.password);
    showText(m_ui.xODBC, values.odbcDataSource);
    showText(m_ui.SMSTestnummer, values.smsTestNumber);
    showText(m_ui.SMSTestbericht, values.smsTestMessage);
    m_ui.VODO_Controle->setChecked(values.schedulingEnabled);
    m_ui.chkVerwijderen->setChecked(values.deleteAfterSending);
    m_ui.TrackTransparantie->setValue(values.intervalMinutes);
    m_ui.Gebruikersnummer->setValue(values.userNumber);
}

void THoofdscherm::FormCreate() {
    WorkingFolders::create(m_programFolder);
    m_settings.restore();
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
    RzTrayIcon1->setToolTip(caption);
}

void THoofdscherm::Button3Click() {
    m_connectionTest.Button3Click();
}

void THoofdscherm::Button4Click() {
    m_settings.save();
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
    m_scheduler->TransparantiesTimer();
}

bool THoofdscherm::runOnce() {
    m_settings.keepFileUnchanged();
    m_settings.update([](ProgramSettings& values) { values.schedulingEnabled = true; });
    // No second tick may start while this one lets pending events through.
    Transparanties->stop();
    bool complete = false;
    m_log.guard([this, &complete] {
        const reports::ReportScheduler::Tick tick = m_scheduler->TransparantiesTimer();
        complete = tick.mailed == tick.run;
    });
    Transparanties->stop();
    return complete;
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
    VerzendenSMSViaGateway(m_settings.values().smsTestMessage, m_settings.values().smsTestNumber);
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
    m_log.guard([this] { m_settings.save(); });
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
