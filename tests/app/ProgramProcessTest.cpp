// The program as a whole process: where it puts its files, how it ends, that it runs once per folder and
// without a display.
#include "DbFixture.h"
#include "PythonServer.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <vector>

namespace {
const QByteArray kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration><Hoofdscherm>"
    "<xODBC_Text>ZelvanDSN</xODBC_Text><Gebruikersnummer_Value>7</Gebruikersnummer_Value>"
    "</Hoofdscherm></Configuration>\n";

// What a service sees: no display at all, and a platform that would need one.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

const QStringList kHeadless{QStringLiteral("--headless")};

// Settings on the fixture's database for both connections, with scheduling switched off unless asked.
QByteArray settingsFile(const DbFixture& database, bool scheduling = false) {
    const QByteArray path = database.databasePath().toUtf8();
    return "<?xml version=\"1.0\" "
           "encoding=\"UTF-8\"?>\n<Configuration><Hoofdscherm><xLoginServer_Text>sqlite:" +
           path + "</xLoginServer_Text><xLoginDatabase_Text>" + path + "</xLoginDatabase_Text><xODBC_Text>" +
           DbFixture::odbcDataSource().toUtf8() + "</xODBC_Text><VODO_Controle_Checked>" +
           (scheduling ? "TRUE" : "FALSE") + "</VODO_Controle_Checked></Hoofdscherm></Configuration>\n";
}
} // namespace

class ProgramProcessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_programFolder;
    QString m_elsewhere;
    QProcess m_program;

    QString programPath() const { return m_programFolder + QStringLiteral("ZelvanVODO"); }
    QString lockPath() const { return m_programFolder + QStringLiteral("ZelvanVODO.lock"); }

    // A copy of the program in its own folder with the given settings file.
    void makeCopy(const QByteArray& settingsContent = kSettings) {
        m_programFolder = m_dir->path() + QStringLiteral("/program/");
        m_elsewhere = m_dir->path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(m_programFolder) && QDir().mkpath(m_elsewhere));
        QVERIFY(QFile::copy(QStringLiteral(ZELVAN_EXECUTABLE), programPath()));
        QFile settings(m_programFolder + QStringLiteral("ZelvanVODO.xml"));
        QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write(settingsContent) > 0);
    }

    // Starts the copy from another current directory; a headless start sees no display.
    void start(QProcess& process, const QStringList& arguments) {
        process.setWorkingDirectory(m_elsewhere);
        process.setProcessEnvironment(arguments.contains(QStringLiteral("--headless"))
                                          ? withoutDisplay()
                                          : QProcessEnvironment::systemEnvironment());
        process.start(programPath(), arguments);
        QVERIFY(process.waitForStarted());
    }

    // Makes and starts a copy and waits until its window has been created (the working folders exist then).
    void startCopy(const QStringList& arguments = {}, const QByteArray& settingsContent = kSettings) {
        makeCopy(settingsContent);
        if (QTest::currentTestFailed())
            return;
        start(m_program, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(m_programFolder + QStringLiteral("TempDownloads")).exists(), 20000);
        QCOMPARE(QDir(m_elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Ends the program as a service stop does and expects an orderly end.
    void terminate(QProcess& process, int signalNumber = SIGTERM) {
        QVERIFY(process.processId() > 0);
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void cleanup() {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    void terminationSavesTheSettings_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << QStringList() << SIGTERM;
        QTest::newRow("SIGINT") << QStringList() << SIGINT;
        QTest::newRow("SIGHUP") << QStringList() << SIGHUP;
        QTest::newRow("headless, SIGTERM") << kHeadless << SIGTERM;
    }

    void terminationSavesTheSettings() {
        QFETCH(QStringList, arguments);
        QFETCH(int, signalNumber);
        startCopy(arguments);
        if (QTest::currentTestFailed())
            return;
        terminate(m_program, signalNumber);
        if (QTest::currentTestFailed())
            return;
        const QByteArray written = TestFiles::read(m_programFolder + QStringLiteral("ZelvanVODO.xml"));
        QVERIFY2(written.contains("<FormVersion>0</FormVersion>"), written.constData());
        QVERIFY(written.contains("<xODBC_Text>ZelvanDSN</xODBC_Text>"));
        QVERIFY(written.contains("<Gebruikersnummer_Value>7</Gebruikersnummer_Value>"));
        QVERIFY(written.contains("<SMSTestbericht_Text>ZELVAN TESTBERICHT</SMSTestbericht_Text>"));
        QVERIFY(!QFile::exists(lockPath()));
    }

    // A database server that accepts the connection and never answers holds the first tick for one login
    // time-out: a service stop meanwhile ends the program in order within that one bound, the failure is
    // logged, and nothing connects after the stop.
    void terminationWhileTheDatabaseIsSilentEndsInOrder() {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QByteArray server = "127.0.0.1," + QByteArray::number(listener.serverPort());
        startCopy(kHeadless, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration><Hoofdscherm>"
                             "<xLoginServer_Text>" +
                                 server + "</xLoginServer_Text></Hoofdscherm></Configuration>\n");
        if (QTest::currentTestFailed())
            return;
        // The first tick comes 15 s after the start and reads the company's settings.
        QVERIFY(listener.waitForNewConnection(60000));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        held.emplace_back(listener.nextPendingConnection());
        QElapsedTimer sinceStop;
        sinceStop.start();
        ::kill(pid_t(m_program.processId()), SIGTERM);
        while (m_program.state() != QProcess::NotRunning && !sinceStop.hasExpired(60000)) {
            m_program.waitForFinished(100);
            while (listener.waitForNewConnection(0) && listener.hasPendingConnections())
                held.emplace_back(listener.nextPendingConnection());
        }
        QCOMPARE(m_program.state(), QProcess::NotRunning);
        QVERIFY2(sinceStop.elapsed() < 17000, qPrintable(QString::number(sinceStop.elapsed())));
        QCOMPARE(held.size(), size_t(1));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
        QVERIFY(TestFiles::read(m_programFolder + QStringLiteral("ZelvanVODO.xml")).contains(server));
        const QString output = QString::fromUtf8(m_program.readAllStandardError());
        QVERIFY2(output.contains(QStringLiteral("Timeout expired")), qPrintable(output));
    }

    // Without a window the program needs no display libraries at work: no platform plugin is even looked
    // for. The database driver is, which shows that the plugin loader reports what it loads.
    void runsWithoutWindowLoadNoPlatformPlugin_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("run-once") << QStringList{QStringLiteral("--run-once")};
        QTest::newRow("headless") << kHeadless;
    }
    void runsWithoutWindowLoadNoPlatformPlugin() {
        QFETCH(QStringList, arguments);
        DbFixture database;
        database.sqlite(
            QStringLiteral("insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam) values (1, 'Taxi')"));
        makeCopy(settingsFile(database));
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(programPath(), arguments);
        QByteArray output;
        // The first tick, 15 s after a headless start, opens the database.
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardError()).contains("sqldrivers"), 60000);
        if (program.state() != QProcess::NotRunning)
            terminate(program);
        output += program.readAllStandardError();
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!output.contains("platforms"), output.constData());
    }

    void aKilledProgramLeavesTheFileAsItWas() {
        startCopy();
        if (QTest::currentTestFailed())
            return;
        m_program.kill();
        QVERIFY(m_program.waitForFinished(20000));
        QCOMPARE(TestFiles::read(m_programFolder + QStringLiteral("ZelvanVODO.xml")), kSettings);
    }

    void aSecondCopyOnTheSameFolderIsRefused() {
        startCopy();
        if (QTest::currentTestFailed())
            return;
        QProcess second;
        start(second, kHeadless);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 3);
        const QString refusal = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(refusal.contains(QStringLiteral("draait al voor de programmamap ") + m_programFolder +
                                  QStringLiteral(" (proces ") + QString::number(m_program.processId())),
                 qPrintable(refusal));
        QCOMPARE(m_program.state(), QProcess::Running);
        terminate(m_program);
    }

    void theLockOfAKilledCopyIsTakenOver() {
        startCopy(kHeadless);
        if (QTest::currentTestFailed())
            return;
        m_program.kill();
        QVERIFY(m_program.waitForFinished(20000));
        QVERIFY(QFile::exists(lockPath()));
        start(m_program, kHeadless);
        const QByteArray owner = QByteArray::number(m_program.processId()) + '\n';
        QTRY_VERIFY_WITH_TIMEOUT(TestFiles::read(lockPath()).startsWith(owner), 20000);
        QCOMPARE(m_program.state(), QProcess::Running);
        terminate(m_program);
    }

    void headlessLogLinesGoToStandardError() {
        startCopy(kHeadless, "<Configuration><Hoofdscherm>");
        if (QTest::currentTestFailed())
            return;
        terminate(m_program);
        const QString output = QString::fromUtf8(m_program.readAllStandardError());
        static const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d - Het instellingenbestand .*"
                                                            "ZelvanVODO\\.xml kan niet gelezen worden$"),
                                             QRegularExpression::MultilineOption);
        QVERIFY2(line.match(output).hasMatch(), qPrintable(output));
    }

    // For cron: one tick without a display, the log on standard error, the settings file as it was, and
    // an exit status that says whether every due report went out.
    void runOnceTellsWhetherEveryDueReportWentOut_data() {
        QTest::addColumn<bool>("due");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nothing due") << false << 0;
        QTest::newRow("a report not made") << true << 1;
    }
    void runOnceTellsWhetherEveryDueReportWentOut() {
        QFETCH(bool, due);
        QFETCH(int, exitCode);
        DbFixture database;
        database.sqlite(
            QStringLiteral("insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam) values (1, 'Taxi')"));
        if (due)
            database.sqlite(QStringLiteral(
                "insert into Transparantie (tra_id, tra_omschrijving, tra_actief, tra_volgende_rapport, "
                "tra_dagen, tra_bdr_id, tra_locatie) values (1, 'Omzet', 1, '2001-01-01 00:00:00', 7, 1, "
                "'/bestaat/niet/Omzet.QR3')"));
        const QByteArray settings = settingsFile(database);
        makeCopy(settings);
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(programPath(), {QStringLiteral("--run-once")});
        QVERIFY(program.waitForFinished(60000));
        const QString output = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(output));
        QCOMPARE(TestFiles::read(m_programFolder + QStringLiteral("ZelvanVODO.xml")), settings);
        QCOMPARE(output.contains(QStringLiteral("Rapport niet gemaakt: abonnement 1 \"Omzet\"")), due);
        QCOMPARE(
            database.sqlite(QStringLiteral("select count(*) from Transparantie where tra_laatste_rapport "
                                           "is not null")),
            due ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Fills database with the demo data, mailing through smtp; returns the number of due subscriptions.
    static int makeDemoDatabase(DbFixture& database, const PythonServer& smtp) {
        QProcess makeDemo;
        makeDemo.start(DbFixture::sourceDir() + QStringLiteral("/scripts/make-demo-db"),
                       {database.databasePath(), DbFixture::sourceDir() + QStringLiteral("/layouts")});
        if (!makeDemo.waitForFinished(60000) || makeDemo.exitCode() != 0)
            return 0;
        database.sqlite(
            QStringLiteral("update BEDRIJVEN set bdr_smtp_server = '127.0.0.1', bdr_smtp_web_poort = %1")
                .arg(smtp.port()));
        return database
            .sqlite(
                QStringLiteral("select count(*) from Transparantie where tra_bdr_id = 1 and tra_actief = 1 "
                               "and tra_volgende_rapport <= datetime('now', 'localtime')"))
            .toInt();
    }

    static void expectMailedReports(const PythonServer& smtp, int due) {
        const QStringList received = QDir(smtp.outDir()).entryList({QStringLiteral("*.eml")});
        QCOMPARE(received.size(), due);
        for (const QString& name : received)
            QVERIFY(smtp.file(name).contains("Content-Type: application/pdf"));
    }

    // What a cron user gets on the demo database: every due subscription's report, mailed with its PDF.
    void runOnceMailsEveryDueReportOfTheDemoDatabase() {
        PythonServer smtp(QStringLiteral("smtp_server.py"), {});
        QVERIFY(smtp.port() > 0);
        DbFixture database;
        const int due = makeDemoDatabase(database, smtp);
        QVERIFY(due > 0);
        makeCopy(settingsFile(database));
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(programPath(), {QStringLiteral("--run-once")});
        QVERIFY(program.waitForFinished(120000));
        const QString output = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(output));
        QCOMPARE(output.count(QStringLiteral(" - Verzenden rapport gestart ")), due);
        expectMailedReports(smtp, due);
    }

    // The service: without a display it mails the due reports at its first tick, and a stop ends it in
    // order with its settings written.
    void headlessMailsTheDueReportsAndStopsInOrder() {
        PythonServer smtp(QStringLiteral("smtp_server.py"), {});
        QVERIFY(smtp.port() > 0);
        DbFixture database;
        const int due = makeDemoDatabase(database, smtp);
        QVERIFY(due > 0);
        const QByteArray settings = settingsFile(database, true);
        makeCopy(settings);
        start(m_program, kHeadless);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(smtp.outDir()).entryList({QStringLiteral("*.eml")}).size(), due,
                                  90000);
        expectMailedReports(smtp, due);
        terminate(m_program);
        const QByteArray saved = TestFiles::read(m_programFolder + QStringLiteral("ZelvanVODO.xml"));
        QVERIFY2(saved != settings && saved.contains("<VODO_Controle_Checked>TRUE</VODO_Controle_Checked>"),
                 saved.constData());
        QCOMPARE(QString::fromUtf8(m_program.readAllStandardError())
                     .count(QStringLiteral(" - Verzenden rapport gestart ")),
                 due);
    }

    void helpAndWrongOptionsNeedNoDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--headless");
        QTest::newRow("help names run-once")
            << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--run-once");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--headles")} << 2 << QStringLiteral("headles");
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("nu")} << 2 << QStringLiteral("Onbekend argument: nu");
    }

    void helpAndWrongOptionsNeedNoDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        makeCopy();
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(programPath(), arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString output = QString::fromUtf8(program.readAll() + program.readAllStandardError());
        QVERIFY2(output.contains(text), qPrintable(output));
        QVERIFY(!QDir(m_programFolder + QStringLiteral("TempDownloads")).exists());
    }
};

QTEST_GUILESS_MAIN(ProgramProcessTest)
#include "ProgramProcessTest.moc"
