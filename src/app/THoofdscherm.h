#pragma once

#include "app/ConnectionTest.h"
#include "app/SettingsModel.h"
#include "app/THoofdschermUi.h"
#include "core/ActivityLog.h"
#include "db/DataModel.h"
#include "db/MainConnection.h"
#include "db/ReportConnection.h"
#include "db/TransactionLog.h"
#include "engine/ReportEngine.h"
#include "reports/InvoiceExport.h"
#include "reports/ReportParameters.h"
#include "reports/ReportRun.h"
#include "reports/ReportScheduler.h"
#include "reports/SchedulerState.h"
#include "sms/SmsGateway.h"
#include "update/UpdateWindowDriver.h"

#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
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

class VersionInfoReader;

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
    // settings file stays as it was. True when every due subscription was run and mailed.
    bool runOnce();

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
    void bindSettings();
    void showSettings();
    void setCaption(const QString& caption);
    QString versionCaption() const;
    void refreshCaption();
    void setupReports(core::Dialogs& dialogs);
    db::DatabaseSettings databaseSettings() const;
    void setupLiveUpdate(core::Dialogs& dialogs, core::ShellActions* shell);
    void setupSms(core::Dialogs& dialogs);

    QString m_programFolder;
    const core::Clock& m_clock;
    THoofdschermUi m_ui;
    core::ActivityLog m_log;
    db::MainConnection ADO;
    db::ReportConnection RapportDatabase;
    SettingsModel m_settings;
    db::DataModel m_data;
    db::TransactionLog m_transactionLog;
    ConnectionTest m_connectionTest;
    engine::ReportEngine ReportDesignerDialog1;
    reports::ReportParameters m_reportParameters;
    reports::SchedulerState m_schedulerState;
    std::unique_ptr<reports::ReportRun> m_reportRun;
    std::unique_ptr<reports::ReportScheduler> m_scheduler;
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
    QString m_version;
    bool m_centred = false;
};

} // namespace zelvan::app
