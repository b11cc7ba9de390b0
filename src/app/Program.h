#pragma once

#include "app/ConnectionTest.h"
#include "app/EventLoopThread.h"
#include "app/QueuedDialogs.h"
#include "app/ScheduledWork.h"
#include "app/SettingsModel.h"
#include "core/ActivityLog.h"
#include "db/DataModel.h"
#include "db/MainConnection.h"
#include "db/ReportConnection.h"
#include "db/TransactionLog.h"
#include "engine/ReportEngine.h"
#include "reports/InvoiceExport.h"
#include "sms/SmsGateway.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QTextStream;

namespace zelvan::core {
class Clock;
class Dialogs;
} // namespace zelvan::core

namespace zelvan::sms {
class TWebPost;
}

namespace zelvan::app {

// The program without a widget: the activity log, the settings, both database connections, the scheduled
// reports with their timer and their thread, the SMS gateway, the invoice export and the transaction log. A
// run without a display uses it alone on a QCoreApplication; the main window is built on top of it.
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
    // Starts one scheduling tick on the work's thread, as the timer does; tickFinished follows. Nothing
    // starts while a tick runs or once the program is ending.
    void runScheduledReports();
    // Starts a delivery a person asked for on the work's thread, as a tick; tickFinished follows. False when
    // a tick or another such delivery runs, or the program is ending.
    bool deliverByHand(ScheduledWork::ByHand kind, int id);
    // The scheduled work's news of the delivery ledger, emitted on the work's thread.
    reports::DeliveryEvents& deliveryEvents() { return m_work->events(); }
    // One tick with scheduling on whatever the settings say; the settings file stays as it was. True when
    // every due subscription and every retry was mailed.
    bool runOnce();
    // Writes the open and the latest deliveries of the delivery ledger to out, one line each; true when
    // none failed or is unknown. Starts no tick; the settings file stays as it was.
    bool printStatus(QTextStream& out);
    // The end of the run: no tick starts any more, a running one stops before its next subscription, the
    // settings are saved and the event loop ends.
    void end();

    void testConnection();
    void sendSms(const QString& message, const QString& number);
    void logTransaction(int ritstaat, int rit, int wagen, int chauffeur, int code, const QString& opmerking);
    bool exportInvoice(const QString& layoutFile, const QString& pdfFile);

signals:
    // At every tick: the version caption with the date and time of the tick.
    void captionChanged(const QString& caption);
    // A tick's work, or a delivery asked for by hand, has begun.
    void workStarted();
    // A tick's work has ended; its log lines have all arrived.
    void tickFinished(const zelvan::app::ScheduledWork::Outcome& outcome);

private:
    using WorkJob = std::function<void(ScheduledWork& work, const ProgramSettings& settings,
                                       const QString& version, int timerIntervalMs)>;

    void setupScheduledWork();
    // Hands the job to the work's thread with the settings of this moment; false while work runs or the
    // program ends.
    bool startWork(const WorkJob& job);
    void takeOutcome(const ScheduledWork::Outcome& outcome);
    bool ending() const;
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
    reports::InvoiceExport m_invoiceExport;
    QTimer m_schedulingTimer;
    QueuedDialogs m_workDialogs;
    EventLoopThread m_workThread{QStringLiteral("scheduledWork")};
    ScheduledWork* m_work = nullptr; // lives on m_workThread, which deletes it as it ends
    bool m_ticking = false;
    sms::TWebPost* m_webPost = nullptr;
    std::unique_ptr<sms::SmsGateway> m_sms;
    QString m_version;
    bool m_ending = false;
    ScheduledWork::Outcome m_lastTick;
};

} // namespace zelvan::app
