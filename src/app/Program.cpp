#include "app/Program.h"

#include "app/ProgramName.h"
#include "app/VersionInfoReader.h"
#include "app/WorkingFolders.h"
#include "core/Clock.h"
#include "sms/TWebPost.h"

#include <QCoreApplication>

namespace zelvan::app {

namespace {
constexpr int kFirstTickMs = 15000;
} // namespace

Program::Program(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_programFolder(std::move(programFolder)), m_clock(clock), m_log(clock),
      m_settings(m_programFolder + QStringLiteral("ZelvanVODO.xml")),
      m_mainConnection([this] { return m_settings.values().database(); }, m_programFolder),
      m_reportConnection([this] { return m_settings.values().database(); }), m_data(m_mainConnection),
      m_transactionLog(m_mainConnection, m_log, [this] { return m_settings.values().userNumber; }),
      m_connectionTest(m_mainConnection, dialogs, m_log), m_reportParameters(m_data) {
    m_schedulingTimer.setObjectName(QStringLiteral("schedulingTimer"));
    m_schedulingTimer.setInterval(kFirstTickMs);
    connect(&m_schedulingTimer, &QTimer::timeout, this,
            [this] { m_log.guard([this] { runScheduledReports(); }); });
    setupReports(dialogs);
    setupSms(dialogs);
    m_schedulingTimer.start();
}

Program::~Program() {
    m_settings.saveIfUnsaved();
}

void Program::setupReports(core::Dialogs& dialogs) {
    m_reportEngine.setBeforeOpenDataset([this](engine::ReportDataset& dataset) {
        m_reportParameters.ReportDesignerDialog1BeforeOpenDataset(dataset);
    });
    m_reportRun = std::make_unique<reports::ReportRun>(
        reports::ReportRun::Parts{m_data, m_reportConnection, m_reportEngine, m_log, dialogs, m_clock,
                                  m_schedulerState, m_programFolder, [this] { return m_version; },
                                  [this] { return m_settings.values().deleteAfterSending; }});
    m_scheduler = std::make_unique<reports::ReportScheduler>(
        m_data, m_schedulerState, *m_reportRun, m_schedulingTimer, m_clock,
        reports::ReportScheduler::Controls{[this] { refreshCaption(); },
                                           [this] { return m_settings.values().schedulingEnabled; },
                                           [this] { return m_settings.values().intervalMinutes; }});
    m_invoiceExport = std::make_unique<reports::InvoiceExport>(m_reportConnection, m_reportEngine, dialogs);
}

void Program::setupSms(core::Dialogs& dialogs) {
    m_webPost = new sms::TWebPost(dialogs, this);
    m_webPost->setObjectName(QStringLiteral("webPost"));
    m_webPost->Agent = QStringLiteral("Zelvan");
    m_webPost->Port = 80;
    m_webPost->OnError = [this](QObject* sender, const QString& text, int code) {
        m_sms->WebPost1Error(sender, text, code);
    };
    m_sms = std::make_unique<sms::SmsGateway>(m_data.ADOConstanten, *m_webPost, m_log);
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

reports::ReportScheduler::Tick Program::runScheduledReports() {
    if (m_ending)
        return {};
    return m_scheduler->TransparantiesTimer();
}

bool Program::runOnce() {
    m_settings.keepFileUnchanged();
    m_settings.update([](ProgramSettings& values) { values.schedulingEnabled = true; });
    // No second tick may start while this one lets pending events through.
    m_schedulingTimer.stop();
    bool complete = false;
    m_log.guard([this, &complete] {
        const reports::ReportScheduler::Tick tick = runScheduledReports();
        complete = tick.mailed == tick.run;
    });
    m_schedulingTimer.stop();
    return complete;
}

void Program::end() {
    m_ending = true;
    m_schedulingTimer.stop();
    m_log.guard([this] { m_settings.save(); });
    QCoreApplication::quit();
}

void Program::testConnection() {
    m_connectionTest.Button3Click();
}

void Program::sendSms(const QString& message, const QString& number) {
    m_sms->VerzendenSMSViaGateway(message, number);
}

void Program::logTransaction(int ritstaat, int rit, int wagen, int chauffeur, int code,
                             const QString& opmerking) {
    m_transactionLog.LogTransactie(ritstaat, rit, wagen, chauffeur, code, opmerking);
}

bool Program::exportInvoice(const QString& layoutFile, const QString& pdfFile) {
    return m_invoiceExport->DoShowInvoiceAsPDF(layoutFile, pdfFile);
}

} // namespace zelvan::app
