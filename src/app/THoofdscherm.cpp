/*
 * Builds the main window from the generated controls, a tray icon with its menu and the
 * live-update object, and binds the controls both ways to the program core's settings model. Every
 * button, menu action and tray click reaches its handler through onSignal or an explicit guard, so
 * it runs inside the activity log's guard; most handlers forward to Program. The construction
 * order matters because FormCreate, run last, touches the tray icon and the update object.
 */
#include "app/THoofdscherm.h"

#include "app/Artwork.h"
#include "app/LogMemo.h"
#include "app/QtShellActions.h"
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

THoofdscherm::THoofdscherm(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs,
                           QWidget* parent, core::ShellActions* shell)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_program(std::move(programFolder), clock, dialogs) {
    // setupUi comes first: LogMemo::follow needs the Logboek control, and every later step uses
    // m_ui's pointers.
    m_ui.setupUi(this);
    LogMemo::follow(m_program.log(), *m_ui.Logboek);
    setWindowIcon(Artwork::applicationIcon());
    setupTray();
    setupLiveUpdate(dialogs, shell);
    // bindSettings precedes connectHandlers, and Qt calls slots in connection order, so a slider
    // move updates the settings model before the tooltip handler runs.
    bindSettings();
    connectHandlers();
    // Runs last because it calls setCaption, which needs RzTrayIcon1, and sets
    // QdrAppUpdate1->Version; both pointers are null until their setups have run.
    m_program.log().guard([this] { FormCreate(); });
}

// The settings file is written by the program's core as it goes, after the window's last save.
THoofdscherm::~THoofdscherm() = default;

void THoofdscherm::setupLiveUpdate(core::Dialogs& dialogs, core::ShellActions* shell) {
    // Without injected shell actions, the window makes desktop ones and keeps them in m_desktop;
    // the update object is given them by reference.
    if (!shell) {
        m_desktop = std::make_unique<QtShellActions>();
        shell = m_desktop.get();
    }
    QdrAppUpdate1 = new update::TQdrAppUpdate(
        {m_program.programFolder(), dialogs, *shell, m_updateWindows, m_program.log()}, this);
    QdrAppUpdate1->setObjectName(QStringLiteral("QdrAppUpdate1"));
    QdrAppUpdate1->Font = QFont(QStringLiteral("Segoe UI"));
    QdrAppUpdate1->Font.setPixelSize(12);
    QdrAppUpdate1->FontReadme = QFont(QStringLiteral("Arial"));
    QdrAppUpdate1->FontReadme.setPixelSize(12);
    // The host comes from the ZELVAN_UPDATE_HOST macro, joined to the literals at compile time, so
    // the build fixes the address.
    QdrAppUpdate1->UpdateFileURL =
        QStringLiteral("http://" ZELVAN_UPDATE_HOST "/liveupdate/ZelvanVODO/Updates.txt");
    QdrAppUpdate1->UpdatePageURL = QStringLiteral("http://" ZELVAN_WEBSITE_HOST);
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
    // This tooltip lasts only until FormCreate calls setCaption, which puts the version caption on
    // both the title and the tray.
    RzTrayIcon1->setToolTip(QStringLiteral("Viruv Zelvan"));
    RzTrayIcon1->setContextMenu(PopupMenu1);
}

template <typename Sender, typename Signal>
void THoofdscherm::onSignal(Sender* sender, Signal signal, void (THoofdscherm::*handler)()) {
    // The lambda takes no arguments, so whatever the signal carries, such as clicked's flag or the
    // slider's value, is dropped before the handler runs under the guard.
    connect(sender, signal, this,
            [this, handler] { m_program.log().guard([this, handler] { (this->*handler)(); }); });
}

void THoofdscherm::connectHandlers() {
    onSignal(m_ui.Button3, &QPushButton::clicked, &THoofdscherm::Button3Click);
    onSignal(m_ui.Button4, &QPushButton::clicked, &THoofdscherm::Button4Click);
    onSignal(m_ui.Button5, &QPushButton::clicked, &THoofdscherm::Button5Click);
    onSignal(Sluirten1, &QAction::triggered, &THoofdscherm::Sluirten1Click);
    onSignal(Details1, &QAction::triggered, &THoofdscherm::Details1Click);
    onSignal(m_ui.TrackTransparantie, &QSlider::valueChanged, &THoofdscherm::TrackTransparantieChange);
    onSignal(m_ui.SpeedButton4, &QPushButton::clicked, &THoofdscherm::SpeedButton4Click);
    onSignal(Update1, &QAction::triggered, &THoofdscherm::Update1Click);
    onSignal(m_ui.Button2, &QPushButton::clicked, &THoofdscherm::Button2Click);
    // Connected by hand because activated carries a reason that must be checked; other reasons do
    // nothing here.
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trays that speak StatusNotifierItem report every click as Trigger, never as DoubleClick.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_program.log().guard([this] { Details1Click(); });
    });
    connect(&m_program, &Program::captionChanged, this, &THoofdscherm::setCaption);
}

// The controls show the settings model and write every edit back to it at once, so that whatever reads the
// settings sees what the window shows.
void THoofdscherm::bindSettings() {
    // A pointer to the ProgramSettings field lets one lambda serve every edit. Example: typing "a"
    // in xLoginServer sets databaseServer to "a" through update.
    auto onEdit = [this](QLineEdit* edit, QString ProgramSettings::*field) {
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            m_program.settings().update([&](ProgramSettings& values) { values.*field = text; });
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
            m_program.settings().update([&](ProgramSettings& values) { values.*field = checked; });
        });
    };
    onCheck(m_ui.VODO_Controle, &ProgramSettings::schedulingEnabled);
    onCheck(m_ui.chkVerwijderen, &ProgramSettings::deleteAfterSending);
    connect(m_ui.TrackTransparantie, &QSlider::valueChanged, this, [this](int minutes) {
        m_program.settings().update([&](ProgramSettings& values) { values.intervalMinutes = minutes; });
    });
    connect(m_ui.Gebruikersnummer, qOverload<int>(&QSpinBox::valueChanged), this, [this](int number) {
        m_program.settings().update([&](ProgramSettings& values) { values.userNumber = number; });
    });
    // Model changes come back through showSettings; the first call puts the model's values over
    // the start values that setupUi gave the controls.
    connect(&m_program.settings(), &SettingsModel::changed, this, &THoofdscherm::showSettings);
    showSettings();
}

// Only a control whose value differs is set: an edit keeps its cursor, and the track bar's change handler
// runs only for a real move.
void THoofdscherm::showSettings() {
    // Because an unchanged control is left alone, an edit's change that returns through the model
    // stops here: the text already equals the field, so there is no setText and no second
    // textChanged. Check boxes, the slider and the spin box emit nothing when set to the value
    // they already hold.
    const ProgramSettings& values = m_program.settings().values();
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
    m_program.create();
    setCaption(m_program.versionCaption());
    QdrAppUpdate1->Version = m_program.version();
}

void THoofdscherm::setCaption(const QString& caption) {
    setWindowTitle(caption);
    RzTrayIcon1->setToolTip(caption);
}

void THoofdscherm::Button3Click() {
    m_program.testConnection();
}

void THoofdscherm::Button4Click() {
    // Saving before hiding means whatever was entered is kept in the settings when the window goes
    // to the tray.
    m_program.settings().save();
    // Without a system tray a hidden window could never be brought back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void THoofdscherm::Button5Click() {
    // The main connection is closed only when it is open; close() then leads to closeEvent.
    // Sluirten1Click takes the same path.
    if (m_program.mainConnection().connected())
        m_program.mainConnection().close();
    close();
}

void THoofdscherm::Sluirten1Click() {
    Button5Click();
}

void THoofdscherm::Details1Click() {
    // showNormal brings the window back from hidden or minimised; raise and activateWindow put it
    // in front with focus.
    showNormal();
    raise();
    activateWindow();
}

void THoofdscherm::TrackTransparantieChange() {
    // With the slider at 15, the tooltip reads "15 minuten".
    m_ui.TrackTransparantie->setToolTip(QString::number(m_ui.TrackTransparantie->value()) +
                                        QStringLiteral(" minuten"));
}

void THoofdscherm::TransparantiesTimer() {
    m_program.runScheduledReports();
}

void THoofdscherm::SpeedButton4Click() {
    // The program folder and the running executable's path are handed to copyExecutable before the
    // check starts; Update1Click takes the same path.
    update::UpdateBackup::copyExecutable(m_program.programFolder(), QCoreApplication::applicationFilePath());
    QdrAppUpdate1->CheckForUpdate(false);
}

void THoofdscherm::Update1Click() {
    SpeedButton4Click();
}

void THoofdscherm::Button2Click() {
    const ProgramSettings& values = m_program.settings().values();
    // The settings model already holds whatever the SMS tab's edits show.
    m_program.sendSms(values.smsTestMessage, values.smsTestNumber);
}

void THoofdscherm::LogTransactie(int ritstaat, int rit, int wagen, int chauffeur, int code,
                                 const QString& opmerking) {
    m_program.logTransaction(ritstaat, rit, wagen, chauffeur, code, opmerking);
}

bool THoofdscherm::DoShowInvoiceAsPDF(const QString& layoutFile, const QString& pdfFile) {
    return m_program.exportInvoice(layoutFile, pdfFile);
}

void THoofdscherm::closeEvent(QCloseEvent* event) {
    // A close is never refused, so m_program.end() runs for every close: title bar, Button5 or
    // tray menu.
    event->accept();
    m_program.end();
}

void THoofdscherm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A minimised window goes to the tray only when one exists. The hide is posted to the event
    // loop so the state change completes first.
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void THoofdscherm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred on the first show only, so later shows from the tray keep where the user moved it.
    // Example: on an available area of 1920 by 1040 at the origin, the centre is (959, 519) and
    // the window's is (349, 204), so it moves to (610, 315).
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
}

} // namespace zelvan::app
