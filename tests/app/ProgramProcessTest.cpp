// The program as a whole process: where it puts its files, how it ends, that it runs once per folder and
// without a display.
#include "DbFixture.h"
#include "PdfReadBack.h"
#include "PythonServer.h"
#include "ReceivedMail.h"
#include "SqlServerStandIn.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>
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

// A table with every type the administration's tables and report queries use, the same text for SQL
// Server and for SQLite (which keeps the type names as written), and its rows: ordinary values, the
// edges (milliseconds, midnight, four decimals, characters outside Windows-1252), and NULL everywhere.
const QString kTypesTable = QStringLiteral(
    "CREATE TABLE typen (nr int, geld money, bedrag decimal(10,2), naam nvarchar(40), tekst varchar(40), "
    "moment datetime, vlag bit, klein smallint)");
const QString kTypesRows =
    QStringLiteral("insert into typen values (1, -1234.5678, 12345678.9, 'Łukasz Kılıç, Ștefan', "
                   "'Café € 5', '2026-02-28 13:45:07.123', 1, -7), "
                   "(2, 0.0001, -0.5, 'Ærø', '€', '2026-03-14 00:00:00', 0, 0), (3, "
                   "NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
const QStringList kTypesColumns{QStringLiteral("geld"),  QStringLiteral("bedrag"), QStringLiteral("naam"),
                                QStringLiteral("tekst"), QStringLiteral("moment"), QStringLiteral("vlag"),
                                QStringLiteral("klein")};

// A report of table typen: one line a value, "<nr> <column> <value>", NULL printed as "leeg".
QByteArray typesLayout() {
    QString lines;
    for (int i = 0; i < kTypesColumns.size(); ++i) {
        const QString& column = kTypesColumns.at(i);
        const QString format = column == QStringLiteral("bedrag") ? QStringLiteral(" format=\"#,##0.00\"")
                               : column == QStringLiteral("moment")
                                   ? QStringLiteral(" format=\"dd-MM-yyyy HH:mm:ss\"")
                                   : QString();
        lines += QStringLiteral("<field x=\"0\" y=\"%1\" width=\"10\" height=\"5\" expression=\"nr\"/>"
                                "<text x=\"15\" y=\"%1\" width=\"30\" height=\"5\">%2</text>"
                                "<field x=\"50\" y=\"%1\" width=\"100\" height=\"5\" expression=\"%2\"%3 "
                                "nullText=\"leeg\"/>\n")
                     .arg(5 * i)
                     .arg(column, format);
    }
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report formatVersion=\"1\" title=\"Typen\">\n"
               "<dataset name=\"typen\"><sql>SELECT nr, %1 FROM typen ORDER BY nr</sql></dataset>\n"
               "<detail height=\"%2\">\n%3</detail>\n</report>\n")
        .arg(kTypesColumns.join(QStringLiteral(", ")))
        .arg(5 * kTypesColumns.size() + 2)
        .arg(lines)
        .toUtf8();
}

// Two subscriptions on the types report: the first run once (a bit on SQL Server) with a stored letter
// in Unicode, last run at a time with milliseconds; the second with the standard letter, last run at
// midnight. The company's name holds a euro sign.
QString typesSubscriptions(const QString& folder, int smtpPort) {
    return QStringLiteral(
               "insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam, bdr_postmaster, bdr_smtp_server, "
               "bdr_smtp_web_poort, bdr_tls, bdr_smtp_inloggen) values (1, 'Taxi € Zelvan', "
               "'rapporten@taxi.nl', '127.0.0.1', %2, 0, 0);"
               "insert into email (ema_id, ema_omschrijving, ema_tekst) values (1, 'Brief', "
               "'Beste Łukasz Kılıç, Ștefan,' || char(13, 10) || 'Groet');"
               "insert into Transparantie (tra_id, tra_omschrijving, tra_actief, tra_email_1, "
               "tra_laatste_rapport, tra_volgende_rapport, tra_dagen, tra_bdr_id, tra_eenmalig, "
               "tra_startwaarde_1, tra_locatie_pdf, tra_locatie) values "
               "(1, 'Typen € brief', 1, 'a@klant.nl', date('now', 'localtime', '-7 days') || ' "
               "07:30:15.123', "
               "datetime('now', 'localtime', '-1 hour'), 7, 1, 1, 1, '%1typen-1.pdf', '%1Typen.QR3'), "
               "(2, 'Typen standaard', 1, 'b@klant.nl', date('now', 'localtime', '-7 days') || ' 00:00:00', "
               "datetime('now', 'localtime', '-1 hour'), 7, 1, 0, 0, '%1typen-2.pdf', '%1Typen.QR3')")
        .arg(folder)
        .arg(smtpPort);
}

// Settings with the edits of both connections, with scheduling switched off unless asked.
QByteArray settingsFile(const zelvan::db::DatabaseSettings& edits, bool scheduling = false) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration><Hoofdscherm><xLoginServer_Text>" +
           edits.server.toUtf8() + "</xLoginServer_Text><xLoginDatabase_Text>" + edits.database.toUtf8() +
           "</xLoginDatabase_Text><xLoginSQL_Text>" + edits.login.toUtf8() +
           "</xLoginSQL_Text><xPaswoordSQL_Text>" + edits.password.toUtf8() +
           "</xPaswoordSQL_Text><xODBC_Text>" + edits.odbcDsn.toUtf8() +
           "</xODBC_Text><VODO_Controle_Checked>" + (scheduling ? "TRUE" : "FALSE") +
           "</VODO_Controle_Checked></Hoofdscherm></Configuration>\n";
}

// Settings on the fixture's embedded database for both connections.
QByteArray settingsFile(const DbFixture& database, bool scheduling = false) {
    const QString path = database.databasePath();
    return settingsFile({QStringLiteral("sqlite:") + path, path, {}, {}, DbFixture::odbcDataSource()},
                        scheduling);
}
} // namespace

class ProgramProcessTest : public QObject {
    Q_OBJECT

    // What one run of the types report left: its log, the PDF's page, the mail by subject, the dates.
    struct TypesRun {
        QString output;
        QString pdf;
        QMap<QString, QJsonObject> mail;
        QString dates;
    };
    std::optional<TypesRun> m_embeddedTypes;
    std::optional<TypesRun> m_sqlServerTypes;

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
        // Within one login time-out of 15 s with room for a slow exit (a sanitizer's leak check), and well
        // short of the two a second connection would take.
        QVERIFY2(sinceStop.elapsed() < 25000, qPrintable(QString::number(sinceStop.elapsed())));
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
        QTest::addColumn<bool>("endsItself");
        QTest::newRow("run-once") << QStringList{QStringLiteral("--run-once")} << true;
        QTest::newRow("headless") << kHeadless << false;
        QTest::newRow("status") << QStringList{QStringLiteral("--status")} << true;
    }
    void runsWithoutWindowLoadNoPlatformPlugin() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, endsItself);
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
        if (endsItself) {
            // A stop would end a run-once early, and with a failure.
            QVERIFY(program.waitForFinished(60000));
        } else {
            // The first tick, 15 s after a headless start, opens the database.
            QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardError()).contains("sqldrivers"),
                                     60000);
            terminate(program);
        }
        output += program.readAllStandardError();
        QVERIFY2(output.contains("sqldrivers"), output.constData());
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
        return mailThrough(database.databasePath(), smtp);
    }

    // The demo data in the SQL Server stand-in's tables, as on the embedded database.
    static int makeDemoDatabase(const SqlServerStandIn& server, const PythonServer& smtp) {
        const QString layouts = DbFixture::sourceDir() + QStringLiteral("/layouts");
        const QString folder = QFileInfo(server.databasePath()).absolutePath();
        DbFixture::sqliteOn(server.databasePath(),
                            {QStringLiteral(".parameter set @layouts \"'%1'\"").arg(layouts),
                             QStringLiteral(".parameter set @folder \"'%1'\"").arg(folder),
                             QStringLiteral(".read '%1/sql/demo-data.sql'").arg(DbFixture::sourceDir())});
        return mailThrough(server.databasePath(), smtp);
    }

    // The demo's earlier deliveries are left out: these tests count what the run itself does.
    static int mailThrough(const QString& database, const PythonServer& smtp) {
        DbFixture::sqliteOn(
            database,
            QStringLiteral("update BEDRIJVEN set bdr_smtp_server = '127.0.0.1', bdr_smtp_web_poort = %1; "
                           "delete from delivery_ledger")
                .arg(smtp.port()));
        return DbFixture::sqliteOn(
                   database, QStringLiteral(
                                 "select count(*) from Transparantie where tra_bdr_id = 1 and tra_actief = 1 "
                                 "and tra_volgende_rapport <= datetime('now', 'localtime')"))
            .toInt();
    }

    static void expectMailedReports(const PythonServer& smtp, int due) {
        const QStringList received = QDir(smtp.outDir()).entryList({QStringLiteral("*.eml")});
        QCOMPARE(received.size(), due);
        for (const QString& name : received)
            QVERIFY(smtp.file(name).contains("Content-Type: application/pdf"));
    }

    // The dates the run wrote back, one subscription a line.
    static QString writtenDates(const QString& database) {
        return DbFixture::sqliteOn(database,
                                   QStringLiteral("select tra_id, tra_laatste_rapport, tra_volgende_rapport, "
                                                  "tra_actief from Transparantie where tra_laatste_rapport "
                                                  ">= date('now', 'localtime') order by tra_id"));
    }

    // One tick without a window; the log it wrote.
    QString runOnce(const QByteArray& settings) {
        makeCopy(settings);
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(programPath(), {QStringLiteral("--run-once")});
        if (!program.waitForFinished(120000))
            return QStringLiteral("still running");
        const QString output = QString::fromUtf8(program.readAllStandardError());
        return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0
                   ? output
                   : QStringLiteral("exit code %1: ").arg(program.exitCode()) + output;
    }

    // What a cron user gets on the demo database: every due subscription's report, mailed with its PDF.
    void runOnceMailsEveryDueReportOfTheDemoDatabase() {
        PythonServer smtp(QStringLiteral("smtp_server.py"), {});
        QVERIFY(smtp.port() > 0);
        DbFixture database;
        const int due = makeDemoDatabase(database, smtp);
        QVERIFY(due > 0);
        const QString output = runOnce(settingsFile(database));
        QCOMPARE(output.count(QStringLiteral(" - Verzenden rapport gestart ")), due);
        expectMailedReports(smtp, due);
    }

    // The same job on SQL Server through FreeTDS, for both connections: the same reports go out and the
    // same dates are written back as on the embedded database.
    void runOnceOverFreeTdsDoesWhatTheEmbeddedDatabaseDoes() {
        PythonServer embeddedSmtp(QStringLiteral("smtp_server.py"), {});
        DbFixture embedded;
        const int due = makeDemoDatabase(embedded, embeddedSmtp);
        QVERIFY(due > 0);
        const QString embeddedOutput = runOnce(settingsFile(embedded));

        PythonServer smtp(QStringLiteral("smtp_server.py"), {});
        DbFixture fixture;
        SqlServerStandIn server(fixture);
        QCOMPARE(makeDemoDatabase(server, smtp), due);
        m_dir = std::make_unique<QTemporaryDir>();
        const QString output = runOnce(settingsFile(server.settings()));
        QVERIFY2(!output.startsWith(QStringLiteral("exit code")), qPrintable(output));
        QCOMPARE(output.count(QStringLiteral(" - Verzenden rapport gestart ")), due);
        expectMailedReports(smtp, due);
        QCOMPARE(writtenDates(server.databasePath()), writtenDates(embedded.databasePath()));
        QCOMPARE(writtenDates(server.databasePath()).count(QLatin1Char('\n')) + 1, due);

        // Both connections really went through the server: the due rows, the layouts' queries, the updates.
        QStringList requests;
        for (const QJsonObject& statement : server.server().statements()) {
            QVERIFY2(statement[u"error"].isNull(), qPrintable(statement[u"sql"].toString()));
            requests << statement[u"sql"].toString().simplified();
        }
        QVERIFY(requests.contains(QStringLiteral("SELECT * FROM Transparantie where tra_bdr_id=@P1 and "
                                                 "(tra_volgende_rapport <= getdate()) and tra_actief=1")));
        QVERIFY(requests.filter(QStringLiteral("FROM ritten")).size() >= 2);
        QCOMPARE(requests.filter(QStringLiteral("UPDATE Transparantie SET")).size(), due);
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

    // The types report on the embedded database, or on SQL Server through FreeTDS with the run-once flag
    // as a bit.
    TypesRun runTypes(bool sqlServer) {
        PythonServer smtp(QStringLiteral("smtp_server.py"), {});
        DbFixture fixture;
        std::optional<SqlServerStandIn> server;
        QString database = fixture.databasePath();
        if (sqlServer) {
            QString schema = QString::fromUtf8(TestFiles::read(SqlServerStandIn::schema()));
            schema.replace(QStringLiteral("tra_eenmalig int"), QStringLiteral("tra_eenmalig bit"));
            TestFiles::write(fixture.folder() + QStringLiteral("schema.sql"),
                             (schema + kTypesTable + QStringLiteral("\nGO\n")).toUtf8());
            server.emplace(fixture, QStringList{fixture.folder() + QStringLiteral("schema.sql")});
            database = server->databasePath();
        } else {
            fixture.sqlite(kTypesTable);
        }
        DbFixture::sqliteOn(database, kTypesRows + QLatin1Char(';') +
                                          typesSubscriptions(fixture.folder(), smtp.port()));
        TestFiles::write(fixture.folder() + QStringLiteral("Typen.QR3"), typesLayout());
        m_dir = std::make_unique<QTemporaryDir>();
        TypesRun run;
        run.output = runOnce(server ? settingsFile(server->settings()) : settingsFile(fixture));
        run.pdf = PdfReadBack::pageText(fixture.folder() + QStringLiteral("typen-1.pdf"), 1);
        run.mail = ReceivedMail::bySubject(smtp.outDir());
        run.dates = writtenDates(database);
        return run;
    }

    // Both runs of the types report, made once for all the rows of the type table.
    void runTypesOnBothDatabases() {
        if (!m_embeddedTypes)
            m_embeddedTypes = runTypes(false);
        if (!m_sqlServerTypes)
            m_sqlServerTypes = runTypes(true);
    }

    // Types x the text the report prints, on SQL Server through FreeTDS and on the embedded database.
    // Without a format an amount prints with the locale's decimal mark when the driver gives a number:
    // FreeTDS does for money, SQLite's drivers give a money column's text as stored.
    void typesPrintInThePdfAsOnTheEmbeddedDatabase_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("embeddedPrinted");
        QTest::newRow("money, four decimals") << 1 << "geld"
                                              << "-1234,5678"
                                              << "-1234.5678";
        QTest::newRow("money, smallest") << 2 << "geld"
                                         << "0,0001"
                                         << "0.0001";
        QTest::newRow("decimal") << 1 << "bedrag"
                                 << "12.345.678,90"
                                 << "";
        QTest::newRow("decimal, negative") << 2 << "bedrag"
                                           << "-0,50"
                                           << "";
        // The PDF prints every character its fonts have, also outside Windows-1252.
        QTest::newRow("nvarchar outside Windows-1252") << 1 << "naam"
                                                       << "Łukasz Kılıç, Ștefan"
                                                       << "";
        QTest::newRow("nvarchar inside Windows-1252") << 2 << "naam"
                                                      << "Ærø"
                                                      << "";
        QTest::newRow("varchar with the euro sign") << 1 << "tekst"
                                                    << "Café € 5"
                                                    << "";
        QTest::newRow("varchar, only the euro sign") << 2 << "tekst"
                                                     << "€"
                                                     << "";
        QTest::newRow("datetime with milliseconds") << 1 << "moment"
                                                    << "28-02-2026 13:45:07"
                                                    << "";
        QTest::newRow("datetime at midnight") << 2 << "moment"
                                              << "14-03-2026 00:00:00"
                                              << "";
        QTest::newRow("bit set") << 1 << "vlag"
                                 << "1"
                                 << "";
        QTest::newRow("bit clear") << 2 << "vlag"
                                   << "0"
                                   << "";
        QTest::newRow("smallint") << 1 << "klein"
                                  << "-7"
                                  << "";
        for (const QString& column : kTypesColumns)
            QTest::addRow("NULL %s", qPrintable(column)) << 3 << column << "leeg"
                                                         << "";
    }
    void typesPrintInThePdfAsOnTheEmbeddedDatabase() {
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QString, printed);
        QFETCH(QString, embeddedPrinted);
        runTypesOnBothDatabases();
        const auto line = [&](const QString& text) {
            return QRegularExpression(QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s*$")
                                          .arg(row)
                                          .arg(column, QRegularExpression::escape(text)),
                                      QRegularExpression::MultilineOption);
        };
        QVERIFY2(line(printed).match(m_sqlServerTypes->pdf).hasMatch(),
                 qPrintable(m_sqlServerTypes->output + m_sqlServerTypes->pdf));
        QVERIFY2(line(embeddedPrinted.isEmpty() ? printed : embeddedPrinted)
                     .match(m_embeddedTypes->pdf)
                     .hasMatch(),
                 qPrintable(m_embeddedTypes->output + m_embeddedTypes->pdf));
    }

    // The letters and the dates written back: the stored letter in Unicode, the standard letter with the
    // company's euro sign, a last run with milliseconds and one at midnight, a run-once flag that is a
    // bit; the same on both.
    void typesReachTheLetterAndTheDatesAsOnTheEmbeddedDatabase() {
        runTypesOnBothDatabases();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString nextWeek = QDate::currentDate().addDays(7).toString(Qt::ISODate);
        QCOMPARE(
            m_sqlServerTypes->dates,
            QStringLiteral("1|%1 07:30:15|%2 07:30:15|0\n2|%1 00:00:00|%2 00:00:00|1").arg(today, nextWeek));
        QCOMPARE(m_sqlServerTypes->dates, m_embeddedTypes->dates);
        for (const TypesRun* run : {&*m_embeddedTypes, &*m_sqlServerTypes}) {
            QCOMPARE(run->mail.keys(),
                     (QStringList{QStringLiteral("Typen standaard"), QStringLiteral("Typen € brief")}));
            const QString stored =
                ReceivedMail::htmlLines(run->mail[QStringLiteral("Typen € brief")]).join('\n');
            QVERIFY2(stored.contains(QStringLiteral("Beste Łukasz Kılıç, Ștefan,")), qPrintable(stored));
            const QString standard =
                ReceivedMail::htmlLines(run->mail[QStringLiteral("Typen standaard")]).join('\n');
            QVERIFY2(standard.contains(QStringLiteral("Taxi € Zelvan")), qPrintable(standard));
        }
    }

    // Copies of the program, each in a folder of its own, all started at once on one database with
    // --run-once: between them every due report goes out exactly once, and each copy says all is well.
    void copiesOnOneDatabaseMailEachDueReportOnce_data() {
        QTest::addColumn<int>("copies");
        QTest::newRow("two") << 2;
        QTest::newRow("ten") << 10;
    }
    void copiesOnOneDatabaseMailEachDueReportOnce() {
        QFETCH(int, copies);
        PythonServer smtp(QStringLiteral("smtp_server.py"), {});
        QVERIFY(smtp.port() > 0);
        DbFixture database;
        const int due = makeDemoDatabase(database, smtp);
        QVERIFY(due > 0);
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int copy = 0; copy < copies; ++copy) {
            const QString folder = m_dir->path() + QStringLiteral("/kopie%1/").arg(copy);
            QVERIFY(QDir().mkpath(folder));
            // A hard link: each copy is its own program folder, the disk holds the program once.
            if (::link(ZELVAN_EXECUTABLE,
                       QFile::encodeName(folder + QStringLiteral("ZelvanVODO")).constData()) != 0)
                QVERIFY(
                    QFile::copy(QStringLiteral(ZELVAN_EXECUTABLE), folder + QStringLiteral("ZelvanVODO")));
            TestFiles::write(folder + QStringLiteral("ZelvanVODO.xml"), settingsFile(database));
            programs.push_back(std::make_unique<QProcess>());
            programs.back()->setProcessEnvironment(withoutDisplay());
            programs.back()->setProgram(folder + QStringLiteral("ZelvanVODO"));
            programs.back()->setArguments({QStringLiteral("--run-once")});
        }
        for (const auto& program : programs)
            program->start();
        int started = 0;
        for (const auto& program : programs) {
            QVERIFY(program->waitForFinished(240000));
            const QString output = QString::fromUtf8(program->readAllStandardError());
            QVERIFY2(program->exitStatus() == QProcess::NormalExit && program->exitCode() == 0,
                     qPrintable(output));
            started += int(output.count(QStringLiteral(" - Verzenden rapport gestart ")));
        }
        QCOMPARE(started, due);
        expectMailedReports(smtp, due);
        QCOMPARE(database.sqlite(
                     QStringLiteral("select count(*) || ' ' || sum(state = 'sent') from delivery_ledger")),
                 QStringLiteral("%1 %1").arg(due));
    }

    // Killed while the server, which has taken the message, is slow to say goodbye: the delivery stands as
    // sent, --status says so, and the next run sends nothing again.
    void aKillAfterTheServerTookTheMessageNeverSendsItTwice() {
        PythonServer smtp(QStringLiteral("scripted_smtp_server.py"),
                          {QStringLiteral("--delay"), QStringLiteral("QUIT=60")});
        QVERIFY(smtp.port() > 0);
        DbFixture database;
        QVERIFY(makeDemoDatabase(database, smtp) > 0);
        database.sqlite(QStringLiteral("update Transparantie set tra_actief = 0 where tra_id <> 2"));
        makeCopy(settingsFile(database));
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(programPath(), {QStringLiteral("--run-once")});
        QTRY_VERIFY_WITH_TIMEOUT(smtp.hasFile(QStringLiteral("message-1.eml")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(smtp.file(QStringLiteral("transcript.txt")).contains("QUIT"), 10000);
        program.kill();
        QVERIFY(program.waitForFinished(20000));

        const auto status = [this] {
            QProcess query;
            query.setProcessEnvironment(withoutDisplay());
            query.start(programPath(), {QStringLiteral("--status")});
            query.waitForFinished(60000);
            return std::make_pair(query.exitCode(), QString::fromUtf8(query.readAllStandardOutput()));
        };
        const auto [exitCode, output] = status();
        QVERIFY2(exitCode == 0 && output.contains(QStringLiteral("abonnement 2 \"Ritten per chauffeur\"")) &&
                     output.contains(QStringLiteral(": verzonden (poging 1")),
                 qPrintable(output));

        QProcess again;
        again.setProcessEnvironment(withoutDisplay());
        again.start(programPath(), {QStringLiteral("--run-once")});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 0);
        QCOMPARE(QDir(smtp.outDir()).entryList({QStringLiteral("*.eml")}).size(), 1);
    }

    // --status on a database whose mail server is down: the failed deliveries are listed, with exit 1.
    void statusListsFailedDeliveries() {
        DbFixture database;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 closed = probe.serverPort();
        probe.close();
        database.sqlite(
            QStringLiteral(
                "insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam, bdr_postmaster, bdr_smtp_server, "
                "bdr_smtp_web_poort) values (1, 'Taxi', 'post@taxi.nl', '127.0.0.1', %1)")
                .arg(closed));
        database.sqlite(QStringLiteral("insert into Transparantie (tra_id, tra_omschrijving, tra_actief, "
                                       "tra_email_1, tra_volgende_rapport, "
                                       "tra_dagen, tra_bdr_id, tra_locatie) values (1, 'Omzet', 1, "
                                       "'a@taxi.nl', '2001-01-01 00:00:00', 7, 1, '%1')")
                            .arg(DbFixture::sourceDir() + QStringLiteral("/layouts/Ritten.QR3")));
        makeCopy(settingsFile(database));
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(programPath(), {QStringLiteral("--run-once")});
        QVERIFY(program.waitForFinished(60000));
        const QString log = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitCode() == 1 && log.contains(QStringLiteral("nieuwe poging na")),
                 qPrintable(log));

        QProcess status;
        status.setProcessEnvironment(withoutDisplay());
        status.start(programPath(), {QStringLiteral("--status")});
        QVERIFY(status.waitForFinished(60000));
        const QString output = QString::fromUtf8(status.readAllStandardOutput());
        QCOMPARE(status.exitCode(), 1);
        QVERIFY2(output.contains(QStringLiteral("Open leveringen (tijden in UTC): 1")) &&
                     output.contains(
                         QStringLiteral("abonnement 1 \"Omzet\", periode 2001-01-01 00:00:00: mislukt")),
                 qPrintable(output));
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
