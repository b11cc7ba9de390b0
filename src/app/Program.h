#pragma once

#include "app/ConnectionTest.h"
#include "app/SettingsModel.h"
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

#include <QObject>
#include <QTimer>
#include <memory>

namespace zelvan::core {
class Clock;
class Dialogs;
} // namespace zelvan::core

namespace zelvan::sms {
class TWebPost;
}

namespace zelvan::app {

// The program without a widget: the activity log, the settings, both database connections, the scheduled
// reports with their timer, the SMS gateway, the invoice export and the transaction log. A run without a
// display uses it alone on a QCoreApplication; the main window is built on top of it.
class Program : public QObject {
    Q_OBJECT

public:
    // programFolder: the folder of the executable, ending in "/".
    Program(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs,
            QObject* parent = nullptr);
    ~Program() override;

    const QString& programFolder() const { return m_programFolder; }
    core::ActivityLog& log() { return m_log; }
    SettingsModel& settings() { return m_settings; }
    db::MainConnection& mainConnection() { return m_mainConnection; }
    db::DataModel& dataModel() { return m_data; }
    QTimer& schedulingTimer() { return m_schedulingTimer; }
    sms::TWebPost& webPost() { return *m_webPost; }
    // The InternalFileVersion of the executable, empty until create has read it.
    const QString& version() const { return m_version; }
    // "Viruv Zelvan Transparantie - v" and the version.
    QString versionCaption() const;

    // The start: working folders, the settings from their file, the version of the executable. A settings
    // file that cannot be read throws AppError and the version is not read.
    void create();
    // One scheduling tick, as the timer runs it.
    reports::ReportScheduler::Tick runScheduledReports();
    // One tick with scheduling on whatever the settings say; the settings file stays as it was. True when
    // every due subscription was run and mailed.
    bool runOnce();
    // The end of the run: no tick starts any more, the settings are saved and the event loop ends.
    void end();

    void testConnection();
    void sendSms(const QString& message, const QString& number);
    void logTransaction(int ritstaat, int rit, int wagen, int chauffeur, int code, const QString& opmerking);
    bool exportInvoice(const QString& layoutFile, const QString& pdfFile);

signals:
    // At every tick: the version caption with the date and time of the tick.
    void captionChanged(const QString& caption);

private:
    void setupReports(core::Dialogs& dialogs);
    void setupSms(core::Dialogs& dialogs);
    void refreshCaption();

    QString m_programFolder;
    const core::Clock& m_clock;
    core::ActivityLog m_log;
    SettingsModel m_settings;
    db::MainConnection m_mainConnection;
    db::ReportConnection m_reportConnection;
    db::DataModel m_data;
    db::TransactionLog m_transactionLog;
    ConnectionTest m_connectionTest;
    engine::ReportEngine m_reportEngine;
    reports::ReportParameters m_reportParameters;
    reports::SchedulerState m_schedulerState;
    QTimer m_schedulingTimer;
    std::unique_ptr<reports::ReportRun> m_reportRun;
    std::unique_ptr<reports::ReportScheduler> m_scheduler;
    std::unique_ptr<reports::InvoiceExport> m_invoiceExport;
    sms::TWebPost* m_webPost = nullptr;
    std::unique_ptr<sms::SmsGateway> m_sms;
    QString m_version;
    bool m_ending = false;
};

} // namespace zelvan::app
