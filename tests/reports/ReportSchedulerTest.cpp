#include "reports/ReportScheduler.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "PdfReadBack.h"
#include "PythonServer.h"
#include "ReceivedMail.h"
#include "RecordingDialogs.h"
#include "ReportFiles.h"
#include "TestFiles.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "db/DataModel.h"
#include "db/DeliveryLedger.h"
#include "db/MainConnection.h"
#include "db/PeriodClaim.h"
#include "db/ReportConnection.h"
#include "engine/ReportEngine.h"
#include "reports/ManualDelivery.h"
#include "reports/ReportDelivery.h"
#include "reports/ReportMailer.h"
#include "reports/ReportRun.h"
#include "reports/TickInputs.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::db;
using namespace zelvan::engine;
using namespace zelvan::mail;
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
    ReportConnection reportConnection{[this] { return edits; }};
    ReportEngine engine;
    bool deleteAfterSending = false;
    bool schedulingEnabled = true;
    int intervalMinutes = 5;
    int captions = 0;
    RetryWaits waits;
    int deliveriesBeforeStop = -1; // the deliveries a tick may start before a stop arrives; -1: no stop
    ReportRun run{{data, reportConnection, engine, log, dialogs, clock, db.folder()}};
    ReportMailer mailer{log, clock};
    DeliveryLedger ledger{ADO, QStringLiteral("test:1")};
    PeriodClaim claim{ADO};
    ReportDelivery delivery{{run, mailer, ledger, log, clock, db.folder()}};
    ReportTick work{{data, ADO, ledger, claim, delivery, log, clock, [this] {
                         return deliveriesBeforeStop >= 0 &&
                                linesContaining(QStringLiteral("Verzenden rapport gestart")).size() >=
                                    deliveriesBeforeStop;
                     }}};
    int interval = 15000; // the timer's period, as the program starts it
    ReportScheduler scheduler{data,
                              work,
                              {[this] { ++captions; }, [this] { return schedulingEnabled; },
                               [this] { return intervalMinutes; }, [this] { return deleteAfterSending; },
                               [this] { return waits; }, [] { return QStringLiteral("1.2.3.4"); }}};
    QString layout = ReportFiles::companyLayout(db.folder());

    explicit Scheduling(int smtpPort) {
        QDir().mkpath(db.folder() + "Export");
        db.sqlite(QStringLiteral(
                      "insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam, bdr_postmaster, bdr_smtp_server, "
                      "bdr_smtp_web_poort, bdr_tls, bdr_smtp_inloggen) values "
                      "(1, 'Taxi Zelvan', 'rapporten@taxi.nl', '127.0.0.1', %1, 0, 0), "
                      "(2, 'Taxi Elders', 'post@elders.nl', '127.0.0.1', %1, 0, 0)")
                      .arg(smtpPort));
    }

    // One tick of the timer.
    ReportTick::Result tick() { return scheduler.runTick(interval); }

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

using ReceivedMail::attachment;
using ReceivedMail::htmlLines;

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

        const ReportTick::Result tick = s.tick();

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

        const QMap<QString, QJsonObject> mail = ReceivedMail::bySubject(smtp.outDir());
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
        QCOMPARE(
            s.db.sqlite("select group_concat(subscription_id || ' ' || state || ' ' || period, ', ') from "
                        "delivery_ledger"),
            QString("1 sent 2026-03-14 07:30:00, 2 sent 2026-03-13 12:00:00, 3 sent 2026-03-08 00:00:00, "
                    "4 sent 2026-03-14 09:00:00"));
        QVERIFY(QDir(s.db.folder() + "Export").entryList({"Levering-*"}, QDir::Dirs).isEmpty());

        QCOMPARE(s.interval, 5 * 60000);
        QVERIFY(!s.data.ADOTransparanties.active());
        QVERIFY(!s.data.ADOBedrijf.active());

        // Days 0: due again at the very next tick, for a new period; then the dates no longer move, and the
        // ledger keeps the period from going out twice.
        QCOMPARE(s.tick().run, 1);
        QCOMPARE(s.tick().run, 0);
        QCOMPARE(s.linesContaining("periode 2026-03-14 00:00:00 staat al in het leveringsregister").size(),
                 1);
    }

    // The database decides what is due; the new dates count from the program's own day.
    void dueByTheDatabaseClockDatesByTheLocalOne() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.clock.set(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
        s.subscribe("1, 'Verlopen', 1, 'a@taxi.nl', '', NULL, '2026-03-14 09:00:00', 7, 1, 0, 0, ''");
        s.subscribe("2, 'Straks', 1, 'b@taxi.nl', '', NULL, '2026-03-14 09:30:00', 7, 1, 0, 0, ''");

        QCOMPARE(s.tick().run, 1);
        QCOMPARE(s.dates(1), QString("2026-03-15 00:00:00 > 2026-03-22 00:00:00 1"));
        QCOMPARE(s.dates(2), QString());
    }

    // A claim the database refuses sends nothing, says why, and leaves the later rows for the next tick; the
    // refused row keeps its dates.
    void aRefusedClaimEndsTheWalkAndLeavesTheLaterRows() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.subscribeDue(3);
        s.db.sqlite("create trigger weiger before update on Transparantie when old.tra_id = 2 "
                    "begin select raise(abort, 'rij 2 geweigerd'); end");

        const ReportTick::Result tick = s.tick();

        QVERIFY(!tick.complete());
        QCOMPARE(tick.mailed, 1);
        QCOMPARE(
            s.linesContaining("Rapport niet geclaimd, niets verzonden: abonnement 2 \"Rapport 2\": ").size(),
            1);
        QVERIFY(s.linesContaining("rij 2 geweigerd").size() == 1);
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(s.dates(2), QString());
        QCOMPARE(s.dates(3), QString());
        QVERIFY(!s.data.ADOTransparanties.active());
        QVERIFY(!s.data.ADOBedrijf.active());

        s.db.sqlite("drop trigger weiger");
        QCOMPARE(s.tick().run, 2);
        QCOMPARE(s.dates(3), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(QDir(smtp.outDir()).entryList({"*.eml"}).size(), 3);
    }

    // A stop asked for during a tick ends it before the next subscription, in order: the datasets are
    // closed, and the rows not taken on wait for a later tick.
    void aStopEndsTheWalkBeforeTheNextSubscription() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.subscribeDue(3);
        s.deliveriesBeforeStop = 1;
        const ReportTick::Result stopped = s.tick();
        QCOMPARE(stopped.run, 1);
        QCOMPARE(stopped.mailed, 1);
        QVERIFY(!stopped.complete());
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(s.dates(2), QString());
        QVERIFY(!s.data.ADOTransparanties.active());

        s.deliveriesBeforeStop = -1;
        QCOMPARE(s.tick().run, 2);
    }

    // A report this run could not make is never replaced by the file an earlier run left: nothing is
    // sent, one line says which subscription, which layout and why, and the row still moves on. A layout
    // that does not load is given up at once, and the postmaster hears of it; an export error may pass and
    // is tried again.
    void aReportNotMadeSendsNothing_data() {
        QTest::addColumn<bool>("layoutExists");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("missing layout")
            << false << "de opmaak is niet geladen" << 0 << "given_up"
            << "Rapport opgegeven: abonnement 1 \"Omzet\", periode 2026-03-10 08:00:00";
        QTest::newRow("failing query")
            << true << "BestaatNiet" << 1 << "failed"
            << "Rapport niet verzonden: abonnement 1 \"Omzet\", nieuwe poging na 09:20";
    }
    void aReportNotMadeSendsNothing() {
        QFETCH(bool, layoutExists);
        QFETCH(QString, reason);
        QFETCH(int, boxes);
        QFETCH(QString, state);
        QFETCH(QString, outcome);
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.layout = layoutExists ? ReportFiles::brokenQueryLayout(s.db.folder()) : s.db.folder() + "Weg.QR3";
        const QString stale = s.db.folder() + "Export/oud.pdf";
        TestFiles::write(stale, "%PDF van vorige week");
        s.subscribe(
            QStringLiteral("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, '%1'")
                .arg(stale));

        const ReportTick::Result tick = s.tick();

        QCOMPARE(tick.run, 1);
        QCOMPARE(tick.mailed, 0);
        QCOMPARE(TestFiles::read(stale), QByteArray("%PDF van vorige week"));
        QCOMPARE(s.log.lines().size(), 2);
        const QString line = s.log.lines().last();
        QVERIFY2(line.startsWith("09:05 - Rapport niet gemaakt: ") && line.contains("1 \"Omzet\"") &&
                     line.contains(s.layout) && line.contains(reason),
                 qPrintable(line));
        QVERIFY2(s.log.lines().first().startsWith("09:05 - " + outcome), qPrintable(s.log.lines().first()));
        QCOMPARE(s.dialogs.shown.size(), boxes);
        if (boxes)
            QCOMPARE(s.dialogs.shown.first().kind, QString("showInformationWithoutWaiting"));
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(s.db.sqlite("select state from delivery_ledger"), state);
        // The one mail is the postmaster's notice of the report given up.
        const QMap<QString, QJsonObject> mail = ReceivedMail::bySubject(smtp.outDir());
        QCOMPARE(mail.keys(),
                 state == "given_up" ? QStringList{"Rapport niet verzonden: Omzet"} : QStringList());
        if (state == "given_up") {
            QCOMPARE(mail.first()["to"].toVariant().toStringList(), QStringList{"rapporten@taxi.nl"});
            QVERIFY(htmlLines(mail.first()).join("\n").contains(reason));
        }
    }

    // The mail server is down for a run-once subscription: its dates move on and it is switched off at once
    // (the period is claimed), its PDF is kept, and once the server is back the report goes out exactly once,
    // at the first tick after its wait; only then is the PDF cleaned up.
    void aReportTheServerDidNotTakeGoesOutOnceAfterItsWait() {
        Scheduling s(closedPort());
        s.deleteAfterSending = true;
        s.waits = *RetryWaits::parse("0s");
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 1, 0, ''");
        const QString pdf = s.db.folder() + "Export/ZEL_VODO_Bedrijf.pdf";

        QVERIFY(!s.tick().complete());
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 0"));
        QVERIFY(QFile::exists(pdf));
        QVERIFY(QFile::exists(s.db.folder() + "Export/Levering-1/ZEL_VODO_Bedrijf.pdf"));
        QCOMPARE(s.db.sqlite("select state || ' ' || attempts from delivery_ledger"), QString("failed 1"));
        QCOMPARE(s.linesContaining("Opruimen").size(), 0);
        QCOMPARE(s.linesContaining("Rapport niet verzonden: abonnement 1 \"Omzet\", nieuwe poging na 09:05: ")
                     .size(),
                 1);

        PythonServer smtp("smtp_server.py", {});
        s.db.sqlite(QStringLiteral("update BEDRIJVEN set bdr_smtp_web_poort = %1").arg(smtp.port()));
        const ReportTick::Result retried = s.tick();
        QCOMPARE(retried.run, 1);
        QVERIFY(retried.complete());
        QCOMPARE(s.tick().run, 0);

        QCOMPARE(ReceivedMail::bySubject(smtp.outDir()).keys(), QStringList{"Omzet"});
        QCOMPARE(s.db.sqlite("select state || ' ' || attempts from delivery_ledger"), QString("sent 2"));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!QDir(s.db.folder() + "Export/Levering-1").exists());
        QCOMPARE(s.linesContaining("Opruimen rapport gestart zel_vodo_bedrijf.pdf").size(), 1);
    }

    // After the last wait the delivery is given up; with the server down the postmaster's notice cannot go
    // either, which the log says.
    void aDeliveryIsGivenUpAfterItsLastWait() {
        Scheduling s(closedPort());
        s.waits = *RetryWaits::parse("0s");
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");

        s.tick();
        QCOMPARE(s.tick().run, 1);
        QCOMPARE(s.tick().run, 0);

        QCOMPARE(s.db.sqlite("select state || ' ' || attempts from delivery_ledger"), QString("given_up 2"));
        QCOMPARE(s.linesContaining("Rapport opgegeven: abonnement 1 \"Omzet\", periode 2026-03-10 08:00:00")
                     .size(),
                 1);
        QCOMPARE(s.linesContaining("Melding aan de postmaster niet verzonden").size(), 1);
        QVERIFY(!QDir(s.db.folder() + "Export/Levering-1").exists());
    }

    // One address refused for good does not keep the report from the others; when every address is
    // refused the delivery is given up and the postmaster is told.
    void refusedRecipients_data() {
        QTest::addColumn<QString>("email2");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("subjects");
        QTest::newRow("one of two") << "'fout@taxi.nl'"
                                    << "sent" << QStringList{"Omzet"};
        QTest::newRow("every one") << "NULL"
                                   << "given_up" << QStringList{"Rapport niet verzonden: Omzet"};
    }
    void refusedRecipients() {
        QFETCH(QString, email2);
        QFETCH(QString, state);
        QFETCH(QStringList, subjects);
        PythonServer smtp("smtp_server.py",
                          {"--refuse-rcpt", "fout@taxi.nl", "--refuse-rcpt", "ook.fout@taxi.nl"});
        Scheduling s(smtp.port());
        const QString first = email2 == "NULL" ? "ook.fout@taxi.nl" : "a@taxi.nl";
        s.subscribe(QStringLiteral("1, 'Omzet', 1, '%1', %2, NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''")
                        .arg(first, email2));

        s.tick();

        QCOMPARE(ReceivedMail::bySubject(smtp.outDir()).keys(), subjects);
        QCOMPARE(s.db.sqlite("select state from delivery_ledger"), state);
        QVERIFY(s.db.sqlite("select refused_rcpt from delivery_ledger").contains("fout@taxi.nl: 550"));
        QVERIFY(!s.linesContaining("fout@taxi.nl").isEmpty());
    }

    // A recipient refused for now is tried again alone, with the same letter and Message-ID; the others are
    // not sent the report twice.
    void aRecipientRefusedForNowIsTriedAgainAlone() {
        PythonServer busy("scripted_smtp_server.py", {"--reply-rcpt", "b@taxi.nl=451 4.2.1 postbus vol"});
        Scheduling s(busy.port());
        s.waits = *RetryWaits::parse("0s");
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', 'b@taxi.nl', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");

        QVERIFY(!s.tick().complete());
        QCOMPARE(s.db.sqlite("select state || ' ' || pending_rcpt from delivery_ledger"),
                 QString("failed b@taxi.nl"));
        PythonServer smtp("smtp_server.py", {});
        s.db.sqlite(QStringLiteral("update BEDRIJVEN set bdr_smtp_web_poort = %1").arg(smtp.port()));
        QVERIFY(s.tick().complete());

        QCOMPARE(busy.file("transcript.txt").count("RCPT TO:"), 2);
        QVERIFY(QJsonDocument::fromJson(smtp.file("message-1.json"))["rcpt_tos"] ==
                QJsonArray({"b@taxi.nl"}));
        const QJsonObject retried = ReceivedMail::bySubject(smtp.outDir())["Omzet"];
        QCOMPARE(retried["to"].toVariant().toStringList(), QStringList({"a@taxi.nl", "b@taxi.nl"}));
        QCOMPARE(s.db.sqlite("select state from delivery_ledger"), QString("sent"));
        const QByteArray messageId = s.db.sqlite("select message_id from delivery_ledger").toLatin1();
        QVERIFY(!messageId.isEmpty());
        QVERIFY(busy.file("message-1.eml").contains(messageId) &&
                smtp.file("message-1.eml").contains(messageId));
    }

    // A clock more than a day off the database server's claims nothing: the dates would move to that day.
    void aWrongClockClaimsNothing() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");
        s.clock.set(QDateTime(QDate(2027, 4, 18), QTime(9, 5)));

        const ReportTick::Result tick = s.tick();

        QVERIFY(!tick.complete());
        QCOMPARE(tick.run, 0);
        QCOMPARE(s.dates(1), QString());
        QCOMPARE(s.log.lines(),
                 QStringList{"09:05 - De klok van deze computer (18-04-2027 09:05) en die van de "
                             "databaseserver (14-03-2026 09:05) verschillen meer dan 26 uur: er "
                             "wordt geen rapport verzonden"});
        QVERIFY(QDir(smtp.outDir()).entryList({"*.eml"}).isEmpty());

        s.clock.set(QDateTime(QDate(2026, 3, 15), QTime(11, 0)));
        QVERIFY(s.tick().complete());
    }

    // A database without the ledger claims and mails as before, and says once which script adds the table.
    void withoutTheLedgerReportsStillGoOut() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.db.sqlite("drop table delivery_ledger");
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");

        QVERIFY(s.tick().complete());
        s.tick();

        QCOMPARE(ReceivedMail::bySubject(smtp.outDir()).keys(), QStringList{"Omzet"});
        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(s.linesContaining("sql/add-delivery-ledger-sqlite.sql voegt haar toe").size(), 1);
    }

    // A delivery a stopped copy left while sending may have arrived: it is marked unknown, never sent again.
    void anInterruptedSendingIsNeverRepeated() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.db.sqlite("insert into delivery_ledger (subscription_id, period, description, layout, snapshot, "
                    "recipients, state, attempts, owner, state_since_utc, created_utc) values (1, "
                    "'2026-03-10 08:00:00', 'Omzet', 'l', '{}', 'a@taxi.nl', 'sending', 1, 'elders:7', "
                    "datetime('now', '-3 hours'), datetime('now', '-3 hours'))");

        s.tick();
        s.tick();

        QCOMPARE(s.db.sqlite("select state from delivery_ledger"), QString("unknown"));
        QCOMPARE(s.linesContaining("Verzending onbekend: abonnement 1 \"Omzet\", periode 2026-03-10 08:00:00")
                     .size(),
                 1);
        QVERIFY(QDir(smtp.outDir()).entryList({"*.eml"}).isEmpty());
    }

    // What a person asks for goes through the same delivery: a report sent now moves no date, so the tick
    // still claims the period; a delivery that was sent is not sent again; a ledger without the column that
    // marks a report sent by hand refuses one.
    void aPersonsDeliveriesLeaveTheScheduleAlone() {
        PythonServer smtp("smtp_server.py", {});
        Scheduling s(smtp.port());
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");
        ManualDelivery manual{{s.data, s.ledger, s.claim, s.delivery, s.log, s.clock}};

        QCOMPARE(manual.sendNow(1, s.scheduler.readInputs()), ReportDelivery::End::Sent);
        QCOMPARE(s.dates(1), QString());
        QCOMPARE(manual.resend(1, s.scheduler.readInputs()), ReportDelivery::End::NotSent);
        QVERIFY(s.tick().complete());

        QCOMPARE(s.dates(1), QString("2026-03-14 00:00:00 > 2026-03-21 00:00:00 1"));
        QCOMPARE(QDir(smtp.outDir()).entryList({"*.eml"}).size(), 2);
        QCOMPARE(
            s.db.sqlite("select period || ' ' || by_hand || ' ' || state from delivery_ledger order by id"),
            QString("2026-03-14T09:05:00 1 sent\n2026-03-10 08:00:00 0 sent"));
        s.db.sqlite("alter table delivery_ledger drop column by_hand");
        QCOMPARE(manual.sendNow(1, s.scheduler.readInputs()), ReportDelivery::End::NotSent);
        QCOMPARE(s.linesContaining("geen kolom by_hand").size(), 1);
        QCOMPARE(QDir(smtp.outDir()).entryList({"*.eml"}).size(), 2);
    }

    // Scheduling off: the caption and the company are refreshed, nothing is run and the first period
    // stays. On: the period becomes the track bar's minutes, counted from the end of the work.
    void timerPeriodFollowsTheTrackBarOnlyWhenScheduling() {
        Scheduling s(closedPort());
        s.subscribe("1, 'Omzet', 1, 'a@taxi.nl', '', NULL, '2026-03-10 08:00:00', 7, 1, 0, 0, ''");
        s.schedulingEnabled = false;
        s.intervalMinutes = 60;

        QCOMPARE(s.tick().run, 0);
        QCOMPARE(s.captions, 1);
        QCOMPARE(s.interval, 15000);
        QCOMPARE(s.dates(1), QString());

        s.schedulingEnabled = true;
        s.db.sqlite("update Transparantie set tra_actief = 0");
        s.tick();
        QCOMPARE(s.captions, 3);
        QCOMPARE(s.interval, 3600000);

        // A failed tick: the period is the new one once the work began, the old one when not even the
        // company could be read.
        s.intervalMinutes = 5;
        s.db.sqlite("drop table Transparantie");
        QVERIFY_THROWS_EXCEPTION(AppError, s.tick());
        QCOMPARE(s.interval, 5 * 60000);
        s.intervalMinutes = 10;
        s.db.sqlite("drop table BEDRIJVEN");
        QVERIFY_THROWS_EXCEPTION(AppError, s.tick());
        QCOMPARE(s.interval, 5 * 60000);
    }
};

QTEST_GUILESS_MAIN(ReportSchedulerTest)
#include "ReportSchedulerTest.moc"
