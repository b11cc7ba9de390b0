#include "reports/ReportScheduler.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "PdfReadBack.h"
#include "PythonServer.h"
#include "RecordingDialogs.h"
#include "ReportFiles.h"
#include "TestFiles.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "db/DataModel.h"
#include "db/MainConnection.h"
#include "db/ReportConnection.h"
#include "engine/ReportEngine.h"
#include "reports/ReportParameters.h"
#include "reports/ReportRun.h"
#include "reports/SchedulerState.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::db;
using namespace zelvan::engine;
using namespace zelvan::reports;

namespace {

// Everything a tick touches, as the main window puts it together, on a real database and a real report
// connection; the time is Saturday 14 March 2026, 09:05, for the program and for the database alike until
// a test moves one of them.
struct Scheduling {
    DbFixture db;
    FakeClock clock;
    FakeClock databaseClock;
    ActivityLog log{clock};
    RecordingDialogs dialogs;
    DatabaseSettings edits = reportEdits(db);
    MainConnection ADO{[this] { return edits; }, db.folder(), &databaseClock};
    DataModel data{ADO};
    ReportConnection RapportDatabase{[this] { return edits; }};
    ReportEngine ReportDesignerDialog1;
    ReportParameters parameters{data};
    SchedulerState state;
    bool chkVerwijderen = false;
    bool VODO_Controle = true;
    int TrackTransparantie = 5;
    int captions = 0;
    int rowsBeforeStop = -1; // the number of subscriptions a tick may start; -1: no stop
    int stopChecks = 0;
    ReportRun run{{data, RapportDatabase, ReportDesignerDialog1, log, dialogs, clock, state, db.folder(),
                   [] { return QStringLiteral("1.2.3.4"); }, [this] { return chkVerwijderen; }}};
    QTimer Transparanties;
    ReportScheduler scheduler{data,
                              state,
                              run,
                              Transparanties,
                              clock,
                              {[this] { ++captions; }, [this] { return VODO_Controle; },
                               [this] { return TrackTransparantie; },
                               [this] { return rowsBeforeStop >= 0 && stopChecks++ >= rowsBeforeStop; }}};
    QString layout = ReportFiles::companyLayout(db.folder());

    explicit Scheduling(int smtpPort) {
        QDir().mkpath(db.folder() + "Export");
        ReportDesignerDialog1.setBeforeOpenDataset(
            [this](ReportDataset& dataset) { parameters.ReportDesignerDialog1BeforeOpenDataset(dataset); });
        Transparanties.setInterval(15000);
        Transparanties.start();
        db.sqlite(QStringLiteral(
                      "insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam, bdr_postmaster, bdr_smtp_server, "
                      "bdr_smtp_web_poort, bdr_tls, bdr_smtp_inloggen) values "
                      "(1, 'Taxi Zelvan', 'rapporten@taxi.nl', '127.0.0.1', %1, 0, 0), "
                      "(2, 'Taxi Elders', 'post@elders.nl', '127.0.0.1', %1, 0, 0)")
                      .arg(smtpPort));
    }

    static DatabaseSettings reportEdits(const DbFixture& db) {
        DatabaseSettings edits = db.settings();
        // The SQLite driver takes the database name as the file to open.
        edits.database = db.databasePath();
        return edits;
    }

    // One subscription row: id, name, active, recipients, last and next run, days, company, once, letter,
    // PDF path. "NULL" stays SQL's NULL.
    void subscribe(const QString& values) const {
        db.sqlite(
            QStringLiteral("insert into Transparantie (tra_id, tra_omschrijving, tra_actief, tra_email_1, "
                           "tra_email_2, tra_laatste_rapport, tra_volgende_rapport, tra_dagen, tra_bdr_id, "
                           "tra_eenmalig, tra_startwaarde_1, tra_locatie_pdf, tra_locatie) values (%1, '%2')")
                .arg(values, layout));
    }

    // Subscriptions 1 to count, each due since 10 March and mailed to one recipient.
    void subscribeDue(int count) const {
        for (int id = 1; id <= count; ++id)
            subscribe(
                QStringLiteral("%1, 'Rapport %1', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, "
                               "0, ''")
                    .arg(id));
    }

    QString dates(int id) const {
        return db.sqlite(
            QStringLiteral("select tra_laatste_rapport || ' > ' || tra_volgende_rapport || ' ' || "
                           "tra_actief from Transparantie where tra_id=%1")
                .arg(id));
    }

    QStringList linesContaining(const QString& text) const { return log.lines().filter(text); }
};

int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The received messages as Python's email package reads them, by subject.
QMap<QString, QJsonObject> receivedMail(const PythonServer& server) {
    QMap<QString, QJsonObject> messages;
    for (const QString& name : QDir(server.outDir()).entryList({"*.eml"})) {
        QProcess parser;
        parser.start("/usr/bin/python3",
                     {QDir(qEnvironmentVariable("ZELVAN_TEST_SUPPORT_DIR")).filePath("parse_mail.py"),
                      QDir(server.outDir()).filePath(name)});
        parser.waitForFinished();
        const QJsonObject message = QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
        messages.insert(message["subject"].toString(), message);
    }
    return messages;
}

QJsonObject attachment(const QJsonObject& message) {
    for (const QJsonValue& part : message["parts"].toArray())
        if (part["content_type"].toString() == "application/pdf")
            return part.toObject();
    return {};
}

QStringList htmlLines(const QJsonObject& message) {
    for (const QJsonValue& part : message["parts"].toArray())
        if (part["content_type"].toString() == "text/html")
            return part["lines"].toVariant().toStringList();
    return {};
}

} // namespace

class ReportSchedulerTest : public QObject {
    Q_OBJECT

private slots:
    // One tick walks exactly the due active rows of company 1, mails each PDF it made, and moves the dates
    // on from today with the time of day of the previous run.
    void dueSubscriptionsAreMailedAndAdvanced() {
        PythonServer smtp("smtp_server.py", {});
        QVERIFY(smtp.port() > 0);
        Scheduling s(smtp.port());
        const QString ownPdf = s.db.folder() + "Omzet Wagens.pdf";
        s.subscribe(QStringLiteral("1, 'Omzet per Wagen', 1, 'directie@taxi.nl', 'boekhouding@taxi.nl', "
                                   "'2026-03-07 07:30:00', '2026-03-14 07:30:00', 7, 1, 0, 0, '%1'")
                        .arg(ownPdf));
        s.subscribe(
            "2, 'Jaaroverzicht', 1, 'hr@taxi.nl', '', NULL, '2026-03-13 12:00:00', 30, 1, 1, 1, NULL");
        s.subscribe("3, 'Zonder dagen', 1, 'a@taxi.nl', NULL, '2026-03-01 18:45:00', '2026-03-08 00:00:00', "
                    "NULL, 1, 0, 0, ''");
        s.subscribe("4, 'Nul dagen', 1, 'b@taxi.nl', '', NULL, '2026-03-14 09:00:00', 0, 1, 0, 0, ''");
        s.subscribe("5, 'Nog niet', 1, 'c@taxi.nl', '', '2026-03-07 10:00:00', '2026-03-14 10:00:00', 7, 1, "
                    "0, 0, ''");
        s.subscribe("6, 'Elders', 1, 'd@taxi.nl', '', NULL, '2026-03-01 00:00:00', 7, 2, 0, 0, ''");
        s.subscribe("7, 'Opgezegd', 0, 'e@taxi.nl', '', NULL, '2026-03-01 00:00:00', 7, 1, 0, 0, ''");
        // Names in any case; of two rows for one name the later wins; a name no query has is passed over.
        s.db.sqlite("insert into TransparantieParams (trp_tra_id, trp_param, trp_waarde) values "
                    "(1, 'Bedrijf', '2'), (1, 'BEDRIJF', '1'), (1, 'Onbekend', 'x'), (6, 'Bedrijf', '2')");
        s.db.sqlite(
            "insert into email (ema_id, ema_omschrijving, ema_tekst) values (1, 'Jaar', 'Beste collega,')");

        const ReportScheduler::Tick tick = s.scheduler.TransparantiesTimer();

        QCOMPARE(tick.run, 4);
        QCOMPARE(tick.mailed, 4);
        const QStringList expected{"2026-03-14 07:30:00 > 2026-03-21 07:30:00 1",
                                   "2026-03-14 00:00:00 > 2026-04-13 00:00:00 0",
                                   "2026-03-14 18:45:00 > 2026-03-14 18:45:00 1",
                                   "2026-03-14 00:00:00 > 2026-03-14 00:00:00 1",
                                   "2026-03-07 10:00:00 > 2026-03-14 10:00:00 1",
                                   "",
                                   ""};
        for (int id = 1; id <= 7; ++id)
            QCOMPARE(s.dates(id), expected.at(id - 1));
        QCOMPARE(s.db.sqlite("select count(*) from Transparantie where tra_id in (6, 7) and "
                             "tra_laatste_rapport is null and tra_volgende_rapport = '2026-03-01 00:00:00'"),
                 QString("2"));

        const QMap<QString, QJsonObject> mail = receivedMail(smtp);
        QCOMPARE(mail.keys(), QStringList({"Jaaroverzicht", "Nul dagen", "Omzet per Wagen", "Zonder dagen"}));
        const QJsonObject omzet = mail["Omzet per Wagen"];
        QCOMPARE(omzet["to"].toVariant().toStringList(),
                 QStringList({"directie@taxi.nl", "boekhouding@taxi.nl"}));
        QCOMPARE(omzet["from_name"].toString(), QString("Taxi Zelvan"));
        QCOMPARE(attachment(omzet)["filename"].toString(), QString("Omzet Wagens.pdf"));
        QCOMPARE(attachment(omzet)["sha256"].toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(TestFiles::read(ownPdf), QCryptographicHash::Sha256).toHex()));
        const QString omzetText = PdfReadBack::text(ownPdf);
        QVERIFY2(omzetText.contains("Taxi Zelvan"), qPrintable(omzetText));
        QVERIFY(htmlLines(mail["Jaaroverzicht"]).contains("Beste collega,"));
        QVERIFY(PdfReadBack::text(s.db.folder() + "Export/ZEL_VODO_Bedrijf.pdf").contains("Geen bedrijf"));

        QVERIFY(s.log.lines().contains("09:05 - Verzenden rapport gestart " + ownPdf));
        QCOMPARE(
            s.linesContaining("Verzenden rapport gestart " + s.db.folder() + "Export/ZEL_VODO_Bedrijf.pdf")
                .size(),
            3);
        QVERIFY(s.dialogs.shown.isEmpty());
        QCOMPARE(s.state.companySettings.CompanyName, QString("Taxi Zelvan"));

        QVERIFY(s.Transparanties.isActive());
        QCOMPARE(s.Transparanties.interval(), 5 * 60000);
        QVERIFY(!s.data.ADOTransparanties.active());
        QVERIFY(!s.data.ADOBedrijf.active());

        // Days 0: due again at the very next tick.
        QCOMPARE(s.scheduler.TransparantiesTimer().run, 1);
    }

    // The database decides what is due; the new dates count from the program's own day.
    void dueByTheDatabaseClockDatesByTheLocalOne() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.clock.set(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        s.subscribe("1, 'Verlopen', 1, 'a@taxi.nl', '', NULL, '2026-03-14 09:00:00', 7, 1, 0, 0, ''");
        s.subscribe("2, 'Straks', 1, 'b@taxi.nl', '', NULL, '2026-03-14 09:30:00', 7, 1, 0, 0, ''");

        QCOMPARE(s.scheduler.TransparantiesTimer().run, 1);
        QCOMPARE(s.dates(1), QString("2026-03-20 00:00:00 > 2026-03-27 00:00:00 1"));
        QCOMPARE(s.dates(2), QString());
    }

    // The rows after a failing one wait for the next tick; the failing row keeps its dates.
    void aFailureEndsTheWalkAndLeavesTheLaterRows() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.subscribeDue(3);
        s.db.sqlite("create trigger weiger before update on Transparantie when old.tra_id = 2 "
                    "begin select raise(abort, 'rij 2 geweigerd'); end");

        try {
            s.scheduler.TransparantiesTimer();
            QFAIL("the failing post went unnoticed");
        } catch (const AppError& error) {
            QVERIFY2(error.message().contains("rij 2 geweigerd"), qPrintable(error.message()));
        }
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(s.dates(2), QString());
        QCOMPARE(s.dates(3), QString());
        QVERIFY(s.Transparanties.isActive());
        QVERIFY(!s.data.ADOTransparanties.active());
        QVERIFY(!s.data.ADOBedrijf.active());

        s.db.sqlite("drop trigger weiger");
        QCOMPARE(s.scheduler.TransparantiesTimer().run, 2);
        QCOMPARE(s.dates(3), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
    }

    // A stop asked for during a tick ends it before the next subscription, in order: the timer runs again,
    // the datasets are closed, and the rows not taken on wait for a later tick.
    void aStopEndsTheWalkBeforeTheNextSubscription() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.subscribeDue(3);
        s.rowsBeforeStop = 1;
        QCOMPARE(s.scheduler.TransparantiesTimer().run, 1);
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(s.dates(2), QString());
        QVERIFY(s.Transparanties.isActive());
        QVERIFY(!s.data.ADOTransparanties.active());

        s.rowsBeforeStop = -1;
        QCOMPARE(s.scheduler.TransparantiesTimer().run, 2);
    }

    // A report this run could not make is never replaced by the file an earlier run left: nothing is
    // sent, one line says which subscription, which layout and why, and the row still moves on.
    void aReportNotMadeSendsNothing_data() {
        QTest::addColumn<bool>("layoutExists");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("boxes");
        QTest::newRow("missing layout") << false << "de opmaak is niet geladen" << 0;
        QTest::newRow("failing query") << true << "BestaatNiet" << 1;
    }
    void aReportNotMadeSendsNothing() {
        QFETCH(bool, layoutExists);
        QFETCH(QString, reason);
        QFETCH(int, boxes);
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.layout = layoutExists ? ReportFiles::brokenQueryLayout(s.db.folder()) : s.db.folder() + "Weg.QR3";
        const QString stale = s.db.folder() + "Export/oud.pdf";
        TestFiles::write(stale, "%PDF van vorige week");
        s.subscribe(
            QStringLiteral("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, '%1'")
                .arg(stale));

        const ReportScheduler::Tick tick = s.scheduler.TransparantiesTimer();

        QCOMPARE(tick.run, 1);
        QCOMPARE(tick.mailed, 0);
        QVERIFY(QDir(smtp.outDir()).entryList({"*.eml"}).isEmpty());
        QCOMPARE(TestFiles::read(stale), QByteArray("%PDF van vorige week"));
        QCOMPARE(s.log.lines().size(), 1);
        const QString line = s.log.lines().first();
        QVERIFY2(line.startsWith("09:05 - ") && line.contains("1 \"Omzet\"") && line.contains(s.layout) &&
                     line.contains(reason),
                 qPrintable(line));
        QCOMPARE(s.dialogs.shown.size(), boxes);
        if (boxes)
            QCOMPARE(s.dialogs.shown.first().kind, QString("showInformationWithoutWaiting"));
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
    }

    // The clean-up follows the mail even when the mail failed; the failure is logged first.
    void cleanUpAfterAFailedMail() {
        Scheduling s(closedPort());
        s.chkVerwijderen = true;
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");

        const ReportScheduler::Tick tick = s.scheduler.TransparantiesTimer();

        QCOMPARE(tick.mailed, 0);
        QVERIFY(!QFile::exists(s.db.folder() + "Export/ZEL_VODO_Bedrijf.pdf"));
        const QStringList lines = s.log.lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QString("09:05 - Opruimen rapport gestart zel_vodo_bedrijf.pdf"));
        QVERIFY(lines.at(2).startsWith("09:05 - Verzenden rapport gestart "));
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
    }

    // Scheduling off: the caption and the company are refreshed, nothing is run and the first period
    // stays. On: the period becomes the track bar's minutes, counted from the end of the work.
    void timerPeriodFollowsTheTrackBarOnlyWhenScheduling() {
        Scheduling s(closedPort());
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");
        s.VODO_Controle = false;
        s.TrackTransparantie = 60;

        QCOMPARE(s.scheduler.TransparantiesTimer().run, 0);
        QCOMPARE(s.captions, 1);
        QCOMPARE(s.state.companySettings.Postmaster, QString("rapporten@taxi.nl"));
        QCOMPARE(s.Transparanties.interval(), 15000);
        QVERIFY(s.Transparanties.isActive());
        QCOMPARE(s.dates(1), QString());

        s.VODO_Controle = true;
        s.db.sqlite("update Transparantie set tra_actief = 0");
        s.scheduler.TransparantiesTimer();
        QCOMPARE(s.captions, 3);
        QCOMPARE(s.Transparanties.interval(), 3600000);
        QVERIFY(s.Transparanties.isActive());
    }
};

QTEST_GUILESS_MAIN(ReportSchedulerTest)
#include "ReportSchedulerTest.moc"
