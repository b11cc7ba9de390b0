#pragma once

#include "app/ConnectionTest.h"
#include "app/THoofdschermUi.h"
#include "core/ActivityLog.h"
#include "db/DataModel.h"
#include "db/DeliveryLedger.h"
#include "db/DeliveryOverview.h"
#include "db/MainConnection.h"
#include "db/PeriodClaim.h"
#include "db/ReportConnection.h"
#include "db/TransactionLog.h"
#include "engine/ReportEngine.h"
#include "reports/DeliveryEvents.h"
#include "reports/InvoiceExport.h"
#include "reports/ManualDelivery.h"
#include "reports/ReportDelivery.h"
#include "reports/ReportMailer.h"
#include "reports/ReportRun.h"
#include "reports/ReportScheduler.h"
#include "reports/ReportTick.h"
#include "sms/SmsGateway.h"
#include "update/UpdateWindowDriver.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTextStream;
class QTimer;

namespace zelvan::core {
class Clock;
class Dialogs;
class ShellActions;
} // namespace zelvan::core

namespace zelvan::sms {
class TWebPost;
}

namespace zelvan::update {
class TQdrAppUpdate;
}

namespace zelvan::app {

class DeliveriesTab;
class SettingsStore;
class TrayStatus;
class VersionInfoReader;
struct StoredProperty;

// The main window: owns every component of the program and carries its handlers. Each handler only
// wires the object that does the work, and runs inside the activity log's guard.
class THoofdscherm : public QWidget {
    Q_OBJECT

public:
    // programFolder: the folder of the executable, ending in "/". Without shell actions the window uses the
    // desktop's own.
    THoofdscherm(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs,
                 QWidget* parent = nullptr, core::ShellActions* shell = nullptr);
    ~THoofdscherm() override;

    const THoofdschermUi& ui() const { return m_ui; }
    core::ActivityLog& log() { return m_log; }
    QSystemTrayIcon& trayIcon() { return *RzTrayIcon1; }
    const TrayStatus& trayStatus() const { return *m_trayStatus; }
    DeliveriesTab& deliveriesTab() { return *m_deliveriesTab; }
    QMenu& popupMenu() { return *PopupMenu1; }
    QTimer& transparantiesTimer() { return *Transparanties; }
    db::MainConnection& ado() { return ADO; }
    db::DataModel& dataModel() { return m_data; }
    update::TQdrAppUpdate& liveUpdate() { return *QdrAppUpdate1; }
    sms::TWebPost& webPost() { return *WebPost1; }

    void FormCreate();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Sluirten1Click();
    void Details1Click();
    void TrackTransparantieChange();
    void TransparantiesTimer();
    void SpeedButton4Click();
    void Update1Click();
    void Button2Click();
    void WebPost1Error(QObject* Sender, const QString& ErrorStr, int ErrorCode);
    void VerzendenSMSViaGateway(const QString& message, const QString& number);

    // One scheduling tick for cron and servers, with scheduling on whatever the check box says; the
    // settings file stays as it was. True when every due subscription and every retry was mailed.
    bool runOnce();
    // Writes the open and the latest deliveries of the delivery ledger to out, one line each; true when
    // none failed or is unknown. The settings file stays as it was.
    bool printStatus(QTextStream& out);

    // A named operation for whoever invokes it by name (QMetaObject::invokeMethod).
    Q_INVOKABLE void LogTransactie(int ritstaat, int rit, int wagen, int chauffeur, int code,
                                   const QString& opmerking);
    // Another: writes the invoice layout as a PDF; false after a failure, which it shows itself.
    Q_INVOKABLE bool DoShowInvoiceAsPDF(const QString& layoutFile, const QString& pdfFile);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupTray();
    void connectHandlers();
    template <typename Sender, typename Signal>
    void onSignal(Sender* sender, Signal signal, void (THoofdscherm::*handler)());
    QList<StoredProperty> storedProperties();
    void setCaption(const QString& caption);
    QString versionCaption() const;
    void refreshCaption();
    void setupReports(core::Dialogs& dialogs);
    reports::RetryWaits retryWaits();
    db::DatabaseSettings databaseSettings() const;
    void setupLiveUpdate(core::Dialogs& dialogs, core::ShellActions& shell);
    void setupDeliveries(core::ShellActions& shell);
    // Runs a delivery a person asked for on the "Verzendingen" tab.
    void deliverByHand(const std::function<void(const reports::TickInputs&)>& delivery);
    void deliveriesChanged();
    void setupSms(core::Dialogs& dialogs);

    QString m_programFolder;
    const core::Clock& m_clock;
    THoofdschermUi m_ui;
    core::ActivityLog m_log;
    db::MainConnection ADO;
    db::ReportConnection RapportDatabase;
    db::DataModel m_data;
    db::TransactionLog m_transactionLog;
    ConnectionTest m_connectionTest;
    engine::ReportEngine ReportDesignerDialog1;
    db::DeliveryLedger m_ledger;
    db::PeriodClaim m_claim;
    reports::ReportMailer m_mailer;
    std::unique_ptr<reports::ReportRun> m_reportRun;
    std::unique_ptr<reports::ReportDelivery> m_delivery;
    std::unique_ptr<reports::ReportTick> m_tick;
    std::unique_ptr<reports::ReportScheduler> m_scheduler;
    reports::DeliveryEvents m_deliveryEvents;
    db::DeliveryOverview m_deliveryOverview;
    std::unique_ptr<reports::ManualDelivery> m_manualDelivery;
    DeliveriesTab* m_deliveriesTab = nullptr;
    std::unique_ptr<TrayStatus> m_trayStatus;
    // The waits between the attempts at a report that could not be sent, as the settings file has them.
    QString m_retryWaits = reports::RetryWaits::standardText();
    std::unique_ptr<reports::InvoiceExport> m_invoiceExport;
    QSystemTrayIcon* RzTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Update1 = nullptr;
    QAction* Details1 = nullptr;
    QAction* Sluirten1 = nullptr;
    QTimer* Transparanties = nullptr;
    VersionInfoReader* VersionInfoReader1 = nullptr;
    std::unique_ptr<core::ShellActions> m_desktop;
    update::QtUpdateWindows m_updateWindows;
    update::TQdrAppUpdate* QdrAppUpdate1 = nullptr;
    sms::TWebPost* WebPost1 = nullptr;
    std::unique_ptr<sms::SmsGateway> m_sms;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_version;
    bool m_centred = false;
    bool m_retryWaitsRefused = false;
};

} // namespace zelvan::app
