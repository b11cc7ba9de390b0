/*
 * Wires up the program without a widget and runs its scheduled work on a thread of its own. The
 * constructor builds the connections, moves a ScheduledWork onto an EventLoopThread and starts the
 * scheduling timer. Each timeout or delivery by hand goes through startWork, which stops the
 * timer, sets m_ticking and queues a job holding copies of the settings onto the work's thread.
 * The work's finished signal comes back to takeOutcome, which clears m_ticking, sets the next
 * interval and restarts the timer unless the program is ending.
 */
#include "app/Program.h"

#include "app/ProgramName.h"
#include "app/SmsSettingsReader.h"
#include "app/TerminationSignals.h"
#include "app/VersionInfoReader.h"
#include "app/WorkingFolders.h"
#include "core/Clock.h"
#include "db/DeliveryLedger.h"
#include "reports/DeliveryStatus.h"
#include "sms/TWebPost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSysInfo>

namespace zelvan::app {

namespace {
// Only the first tick waits 15 seconds; every later interval comes from the previous outcome.
constexpr int kFirstTickMs = 15000;

// This copy of the program in the delivery ledger: host and process.
QString ledgerOwner() {
    // For example "host:1234"; two copies on different computers or in different processes get
    // different owners.
    return QSysInfo::machineHostName() + QLatin1Char(':') +
           QString::number(QCoreApplication::applicationPid());
}
} // namespace

Program::Program(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_programFolder(std::move(programFolder)), m_clock(clock), m_log(clock),
      m_settings(m_programFolder + QStringLiteral("ZelvanVODO.xml")),
      // The embedded database's getdate() is this computer's clock, as the program reads it.
      m_mainConnection([this] { return m_settings.values().database(); }, m_programFolder, &m_clock),
      m_reportConnection([this] { return m_settings.values().database(); }), m_data(m_mainConnection),
      m_transactionLog(m_mainConnection, m_log, [this] { return m_settings.values().userNumber; }),
      m_connectionTest(m_mainConnection, dialogs, m_log),
      m_invoiceExport(m_reportConnection, m_reportEngine, dialogs), m_workDialogs(dialogs, *this) {
    m_schedulingTimer.setObjectName(QStringLiteral("schedulingTimer"));
    m_schedulingTimer.setInterval(kFirstTickMs);
    connect(&m_schedulingTimer, &QTimer::timeout, this, &Program::runScheduledReports);
    setupScheduledWork();
    setupSms(dialogs);
    m_schedulingTimer.start();
}

// The work's thread ends after its tick (each of whose waits is bounded) and takes no new one; the lines
// the tick logged meanwhile are still added.
Program::~Program() {
    // requestStop comes first so the tick ends early; stop then waits until the thread is gone.
    // Only after that are the log calls the tick queued to m_log delivered, so none of its lines
    // are lost.
    m_work->requestStop();
    m_workThread.stop();
    QCoreApplication::sendPostedEvents(&m_log, QEvent::MetaCall);
    m_settings.saveIfUnsaved();
}

void Program::setupScheduledWork() {
    // The Outcome type has to be registered before finished can carry it through a queued
    // connection between threads.
    qRegisterMetaType<ScheduledWork::Outcome>();
    // The work gets no parent because the thread it is moved to deletes it as it ends.
    m_work = new ScheduledWork(m_programFolder, ledgerOwner(), m_clock, m_log, m_workDialogs);
    connect(m_work, &ScheduledWork::captionDue, this, &Program::refreshCaption);
    connect(m_work, &ScheduledWork::finished, this, &Program::takeOutcome);
    m_workThread.start(m_work);
}

void Program::setupSms(core::Dialogs& dialogs) {
    m_webPost = new sms::TWebPost(dialogs, this);
    m_webPost->setObjectName(QStringLiteral("webPost"));
    m_webPost->Agent = QStringLiteral("Zelvan");
    m_webPost->Port = 80;
    m_webPost->OnError = [this](QObject* sender, const QString& text, int code) {
        m_sms->WebPost1Error(sender, text, code);
    };
    m_sms = std::make_unique<sms::SmsGateway>([this] { return readSmsSettings(m_data.ADOConstanten); },
                                              *m_webPost, m_log);
}

void Program::create() {
    WorkingFolders::create(m_programFolder);
    m_settings.restore();
    VersionInfoReader reader;
    reader.setFileName(QCoreApplication::applicationFilePath());
    reader.ReadVersionInfo();
    m_version = reader.value(QStringLiteral("InternalFileVersion"));
}

QString Program::versionCaption() const {
    return programCaption() + QStringLiteral(" - v") + m_version;
}

void Program::refreshCaption() {
    emit captionChanged(versionCaption() + QStringLiteral(" (") +
                        m_clock.now().toString(QStringLiteral("dd-MM-yyyy HH:mm")) + QStringLiteral(")"));
}

// A stop signal counts from the moment it arrives, also when its notice is still queued behind a timer
// event.
bool Program::ending() const {
    return m_ending || TerminationSignals::received();
}

void Program::runScheduledReports() {
    startWork([](ScheduledWork& work, const ProgramSettings& settings, const QString& version, int interval) {
        work.run(settings, version, interval);
    });
}

bool Program::deliverByHand(ScheduledWork::ByHand kind, int id) {
    // The timer's state is read here, before startWork stops it, and is handed to the work.
    const bool timerActive = m_schedulingTimer.isActive();
    return startWork([kind, id, timerActive](ScheduledWork& work, const ProgramSettings& settings,
                                             const QString& version, int interval) {
        work.runByHand(kind, id, settings, version, interval, timerActive);
    });
}

bool Program::startWork(const WorkJob& job) {
    if (m_ticking || ending())
        return false;
    m_ticking = true;
    // The next tick is timed from the end of this work, so work never overlaps.
    m_schedulingTimer.stop();
    ScheduledWork* work = m_work;
    // Settings, version and interval are copied now, so the job carries the values of this moment
    // rather than reading m_settings from the other thread.
    const ProgramSettings settings = m_settings.values();
    const QString version = m_version;
    const int interval = m_schedulingTimer.interval();
    emit workStarted();
    // Queued, so the job runs in the work thread's event loop after this call has returned.
    QMetaObject::invokeMethod(
        work, [work, job, settings, version, interval] { job(*work, settings, version, interval); },
        Qt::QueuedConnection);
    return true;
}

void Program::takeOutcome(const ScheduledWork::Outcome& outcome) {
    m_ticking = false;
    m_lastTick = outcome;
    m_schedulingTimer.setInterval(outcome.intervalMs);
    // Once the program is ending the timer stays stopped, even when the outcome asks for a
    // restart.
    if (outcome.restart && !ending())
        m_schedulingTimer.start();
    emit tickFinished(outcome);
}

bool Program::runOnce() {
    m_settings.keepFileUnchanged();
    // keepFileUnchanged comes first, so the forced schedulingEnabled is not written back to the
    // settings file.
    m_settings.update([](ProgramSettings& values) { values.schedulingEnabled = true; });
    runScheduledReports();
    // Events go on meanwhile: the tick's log lines, and a stop, which ends the wait.
    while (m_ticking && !m_ending)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_schedulingTimer.stop();
    // When end interrupts the wait, m_ticking may still be true and the run counts as failed.
    return !m_ticking && m_lastTick.complete;
}

bool Program::printStatus(QTextStream& out) {
    m_settings.keepFileUnchanged();
    m_schedulingTimer.stop();
    bool healthy = false;
    m_log.guard([this, &out, &healthy] {
        db::DeliveryLedger ledger(m_mainConnection, ledgerOwner());
        healthy = reports::DeliveryStatus::print(ledger, out);
    });
    return healthy;
}

void Program::end() {
    // m_ending is set first, so a timer event still queued starts no tick and runOnce's wait loop
    // ends.
    m_ending = true;
    m_schedulingTimer.stop();
    m_work->requestStop();
    m_log.guard([this] { m_settings.save(); });
    QCoreApplication::quit();
}

void Program::testConnection() {
    m_connectionTest.run();
}

void Program::sendSms(const QString& message, const QString& number) {
    m_sms->VerzendenSMSViaGateway(message, number);
}

void Program::logTransaction(int ritstaat, int rit, int wagen, int chauffeur, int code,
                             const QString& opmerking) {
    m_transactionLog.write(ritstaat, rit, wagen, chauffeur, code, opmerking);
}

bool Program::exportInvoice(const QString& layoutFile, const QString& pdfFile) {
    return m_invoiceExport.writePdf(layoutFile, pdfFile);
}

} // namespace zelvan::app
