/*
 * Drives the deliveries tab of the main window on the demo database, through its model, buttons
 * and filters. Mail goes either to a real SMTP test server or to a port where nothing listens.
 * DemoProgram runs the make-demo-db script, points the companies' mail settings at the chosen
 * port, moves the ledger's PDF paths into the fixture folder, and opens the window on that
 * database with the tab current. Each test waits for the model's four starting rows before acting.
 * It then checks rows, buttons, tray status and database after a tick, a resend or a send-now.
 */
#include "app/DeliveriesTab.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "PythonServer.h"
#include "ReceivedMail.h"
#include "RecordingDialogs.h"
#include "RecordingShellActions.h"
#include "TestFiles.h"
#include "app/DeliveriesModel.h"
#include "app/THoofdscherm.h"
#include "app/TrayStatus.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QtTest>

using namespace zelvan::app;

namespace {
// The demo database, with the ledger rows it starts with: 1 sent, 2 failed after its third attempt,
// 3 unknown, 4 given up.
struct DemoProgram {
    DbFixture db;
    FakeClock clock{QDateTime::currentDateTime()};
    RecordingDialogs dialogs;
    RecordingShellActions shell;
    std::unique_ptr<THoofdscherm> window;

    // The port given here decides whether mail goes out: a live SMTP server receives it, a closed
    // port makes every send fail.
    explicit DemoProgram(int smtpPort) {
        QProcess make;
        make.start(DbFixture::sourceDir() + QStringLiteral("/scripts/make-demo-db"),
                   {db.databasePath(), DbFixture::sourceDir() + QStringLiteral("/layouts")});
        // Nothing else can run without the demo database, so a failing script ends the whole test
        // program.
        if (!make.waitForFinished(60000) || make.exitCode() != 0)
            qFatal("make-demo-db failed: %s", make.readAllStandardError().constData());
        // The first update aims every company's mail at this machine's port. The second keeps each
        // PDF path from "Export/" on behind the fixture folder, e.g. "/demo/Export/a.pdf" becomes
        // the folder followed by "Export/a.pdf".
        db.sqlite(
            QStringLiteral("update BEDRIJVEN set bdr_smtp_server = '127.0.0.1', bdr_smtp_web_poort = %1")
                .arg(smtpPort));
        // The demo's folder was the database's; the kept PDFs live in this program folder.
        db.sqlite(QStringLiteral("update delivery_ledger set pdf_path = '%1' || substr(pdf_path, "
                                 "instr(pdf_path, 'Export/'))")
                      .arg(db.folder()));
        // The window gets the recording dialogs and shell actions, so what it shows or opens can
        // be checked afterwards.
        window = std::make_unique<THoofdscherm>(db.folder(), clock, dialogs, nullptr, &shell);
        const THoofdschermUi& ui = window->ui();
        ui.xLoginServer->setText(QStringLiteral("sqlite:") + DbFixture::databaseName());
        ui.xODBC->setText(DbFixture::odbcDataSource());
        // The SQLite driver takes the database name as the file to open.
        ui.xLoginDatabase->setText(db.databasePath());
        window->show();
        // Makes the deliveries tab the current page before any test clicks in it.
        ui.RzPageControl1->setCurrentWidget(&tab());
    }

    DeliveriesTab& tab() { return window->deliveriesTab(); }
    QString logText() const { return window->log().lines().join(QLatin1Char('\n')); }
    DeliveriesModel& model() { return tab().model(); }
    // Looks a delivery up by id rather than by row, since rows are newest first and shift when new
    // deliveries arrive.
    QString shown(int deliveryId, int column) {
        return model().index(model().rowOf(deliveryId), column).data().toString();
    }
    void select(int deliveryId) { tab().view()->selectRow(model().rowOf(deliveryId)); }
    void chooseSubscription(int subscriptionId) {
        QComboBox* box = tab().subscriptionFilter();
        box->setCurrentIndex(box->findData(subscriptionId));
    }
    // Reads a subscription's last and next report dates as "last > next", so a send can be checked
    // for leaving them alone.
    QString dates(int subscriptionId) const {
        return db.sqlite(QStringLiteral("select tra_laatste_rapport || ' > ' || tra_volgende_rapport from "
                                        "Transparantie where tra_id = %1")
                             .arg(subscriptionId));
    }
};

QStringList mailSubjects(const PythonServer& smtp) {
    return ReceivedMail::bySubject(smtp.outDir()).keys();
}

// Returns a port that was free a moment ago; the probe closes when it goes out of scope, so
// connections to it are refused.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A picture for the README, made when ZELVAN_SCREENSHOT names the file.
void saveScreenshot(QWidget& window) {
    const QString target = qEnvironmentVariable("ZELVAN_SCREENSHOT");
    // Without the variable no picture is made and the test goes on as usual.
    if (!target.isEmpty())
        QVERIFY(window.grab().save(target, "PNG"));
}
} // namespace

class DeliveriesTabTest : public QObject {
    Q_OBJECT

private slots:
    // Newest first; the deliveries that need a person stand out; both filters narrow the rows; the kept PDF
    // opens through the desktop.
    void theTabShowsTheLedger() {
        DemoProgram demo(closedPort());
        // The test expects the xcb platform, so it needs an X display to run.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QTabWidget* tabs = demo.window->ui().RzPageControl1;
        QCOMPARE(tabs->tabText(tabs->indexOf(&demo.tab())), QStringLiteral("Verzendingen"));
        // The rows can arrive after the window is shown, so the count is polled until the four
        // demo rows are there.
        QTRY_COMPARE(demo.model().rowCount(), 4);
        // Row 0 holds id 4, the newest, and the states run from given up down to sent.
        QCOMPARE(demo.model().entry(0).id, 4);
        QStringList states;
        for (int row = 0; row < demo.model().rowCount(); ++row)
            states << demo.model().index(row, DeliveriesModel::State).data().toString();
        QCOMPARE(states, (QStringList{"opgegeven", "onbekend", "mislukt", "verzonden"}));
        QCOMPARE(demo.shown(2, DeliveriesModel::Subscription), QStringLiteral("2 Ritten per chauffeur"));
        QCOMPARE(demo.shown(2, DeliveriesModel::Attempts), QStringLiteral("3"));
        QVERIFY(!demo.shown(2, DeliveriesModel::NextAttempt).isEmpty());
        QVERIFY(demo.shown(2, DeliveriesModel::LastError).contains("localhost:2525"));
        // Each of the three deliveries needing a person gets a background and an icon in its state
        // cell; the sent one gets no background.
        for (int id : {2, 3, 4}) {
            const QModelIndex state = demo.model().index(demo.model().rowOf(id), DeliveriesModel::State);
            QVERIFY(state.data(Qt::BackgroundRole).isValid());
            QVERIFY(!state.data(Qt::DecorationRole).value<QIcon>().isNull());
        }
        QVERIFY(!demo.model().index(demo.model().rowOf(1), 0).data(Qt::BackgroundRole).isValid());
        demo.select(2);
        saveScreenshot(*demo.window);

        // A sent delivery enables neither resend nor open PDF.
        demo.select(1);
        QVERIFY(!demo.tab().resendButton()->isEnabled());
        QVERIFY(!demo.tab().openPdfButton()->isEnabled());
        const QString kept = demo.model().entry(demo.model().rowOf(3)).pdfPath;
        // The kept PDF of delivery 3 is written only now, so that opening it has a real file
        // behind it.
        QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
        TestFiles::write(kept, "%PDF-1.4\n");
        demo.select(3);
        QVERIFY(demo.tab().resendButton()->isEnabled());
        QVERIFY(demo.tab().openPdfButton()->isEnabled());
        QTest::mouseClick(demo.tab().openPdfButton(), Qt::LeftButton);
        // The click goes through the recording shell, which gets the kept PDF's file URL.
        QCOMPARE(demo.shell.opened, QStringList{QUrl::fromLocalFile(kept).toString()});

        // "Aandacht nodig" keeps the three rows needing a person; subscription 5 narrows them to
        // delivery 3, and "Verzonden" on top leaves none.
        demo.tab().stateFilter()->setCurrentText(QStringLiteral("Aandacht nodig"));
        QCOMPARE(demo.model().rowCount(), 3);
        demo.chooseSubscription(5);
        QCOMPARE(demo.model().rowCount(), 1);
        QCOMPARE(demo.model().entry(0).id, 3);
        demo.tab().stateFilter()->setCurrentText(QStringLiteral("Verzonden"));
        QCOMPARE(demo.model().rowCount(), 0);
        // An inactive subscription is not sent by hand.
        demo.chooseSubscription(7);
        QVERIFY(!demo.tab().sendNowButton()->isEnabled());
        // None of these actions writes to the log pane.
        QVERIFY(demo.window->ui().Logboek->toPlainText().isEmpty());
    }

    // The tab and the tray follow what a tick writes: with the mail server down, every due subscription of
    // the demo fails and waits for its next attempt.
    void aTickRefreshesTheTabAndTheTray() {
        DemoProgram demo(closedPort());
        QTRY_COMPARE(demo.model().rowCount(), 4);
        // With the mail server down the tick reports failure; its new rows are counted from the
        // ledger, less the four demo rows.
        QVERIFY(!demo.window->program().runOnce());
        const int due = demo.db.sqlite("select count(*) from delivery_ledger").toInt() - 4;
        QVERIFY(due > 0);
        QCOMPARE(demo.model().rowCount(), 4 + due);
        QCOMPARE(demo.model().index(0, DeliveriesModel::State).data().toString(), QStringLiteral("mislukt"));
        // The tray counts the three starting rows that need a person plus every new failure from
        // the tick.
        QCOMPARE(demo.window->trayStatus().attention(), 3 + due);
        QVERIFY(demo.window->trayIcon().toolTip().endsWith(
            QStringLiteral("\n%1 verzendingen vragen aandacht").arg(3 + due)));
    }

    // The failed delivery goes out once more: one mail, one more attempt, the row turns sent; the tray still
    // counts the two that need a person.
    void resendOfAFailedDeliverySendsOneMail() {
        PythonServer smtp("smtp_server.py", {});
        QVERIFY(smtp.port() > 0);
        DemoProgram demo(smtp.port());
        QTRY_COMPARE(demo.model().rowCount(), 4);
        demo.select(2);
        // Delivery 2 is the one that failed after its third attempt.
        QTest::mouseClick(demo.tab().resendButton(), Qt::LeftButton);

        // The state is polled until it reads sent, since the change does not show at once.
        QTRY_COMPARE(demo.shown(2, DeliveriesModel::State), QStringLiteral("verzonden"));
        QVERIFY2(mailSubjects(smtp) == QStringList{"Ritten per chauffeur"}, qPrintable(demo.logText()));
        QCOMPARE(QDir(smtp.outDir()).entryList({"*.eml"}).size(), 1);
        QCOMPARE(demo.shown(2, DeliveriesModel::State), QStringLiteral("verzonden"));
        // Attempts goes from 3 to 4 and the row count stays at 4: a resend is one more attempt on
        // the same row, not a new row.
        QCOMPARE(demo.shown(2, DeliveriesModel::Attempts), QStringLiteral("4"));
        QCOMPARE(demo.shown(2, DeliveriesModel::LastError), QString());
        QCOMPARE(demo.db.sqlite("select state || ' ' || attempts from delivery_ledger where id = 2"),
                 QStringLiteral("sent 4"));
        QCOMPARE(demo.model().rowCount(), 4);
        // Attention drops from 3 to 2 now that delivery 2 no longer counts.
        QCOMPARE(demo.window->trayStatus().attention(), 2);
        QVERIFY(demo.window->trayIcon().toolTip().endsWith("\n2 verzendingen vragen aandacht"));
        // A sent delivery is not sent again.
        QVERIFY(!demo.tab().resendButton()->isEnabled());
    }

    // Its last attempt failing too, the delivery is given up and the desktop is told which report.
    void aResendThatFailsForGoodIsAnnounced() {
        DemoProgram demo(closedPort());
        QTRY_COMPARE(demo.model().rowCount(), 4);
        demo.select(2);
        QTest::mouseClick(demo.tab().resendButton(), Qt::LeftButton);

        // Nothing listens, so this last attempt fails and the row turns "opgegeven" instead of
        // waiting for another try.
        QTRY_COMPARE(demo.shown(2, DeliveriesModel::State), QStringLiteral("opgegeven"));
        // The button comes back only once the resend has finished, so it is polled as well.
        QTRY_VERIFY(demo.tab().resendButton()->isEnabled());
        QVERIFY(demo.window->trayStatus().lastNotice().contains("\"Ritten per chauffeur\""));
        // Attention stays at 3: delivery 2 moved from failed to given up and still needs a person.
        QCOMPARE(demo.window->trayStatus().attention(), 3);
    }

    // Send now mails the chosen subscription's report once, records it as sent by hand, and leaves the
    // subscription's dates for the schedule.
    void sendNowMailsOneReportAndKeepsTheDates() {
        PythonServer smtp("smtp_server.py", {});
        QVERIFY(smtp.port() > 0);
        DemoProgram demo(smtp.port());
        QTRY_COMPARE(demo.model().rowCount(), 4);
        // The dates are read before sending so they can be compared afterwards.
        const QString dates = demo.dates(5);
        demo.chooseSubscription(5);
        QVERIFY(demo.tab().sendNowButton()->isEnabled());
        QTest::mouseClick(demo.tab().sendNowButton(), Qt::LeftButton);

        // Send now adds a ledger row rather than changing one, so subscription 5's filter goes
        // from one row, delivery 3, to two.
        QTRY_COMPARE(demo.model().rowCount(), 2);
        QTRY_VERIFY(demo.tab().sendNowButton()->isEnabled());
        QVERIFY2(mailSubjects(smtp) == QStringList{"Werkplaatsplanning"}, qPrintable(demo.logText()));
        QCOMPARE(QDir(smtp.outDir()).entryList({"*.eml"}).size(), 1);
        QCOMPARE(demo.dates(5), dates);
        // by_hand 1 marks the new row as sent by hand, which the Period column then shows as "met
        // de hand".
        QCOMPARE(demo.db.sqlite("select state || ' ' || by_hand from delivery_ledger where id = 5"),
                 QStringLiteral("sent 1"));
        QCOMPARE(demo.model().rowCount(), 2);
        QCOMPARE(demo.model().entry(0).id, 5);
        QCOMPARE(demo.shown(5, DeliveriesModel::Period), QStringLiteral("met de hand"));
        QCOMPARE(demo.shown(5, DeliveriesModel::State), QStringLiteral("verzonden"));
    }
};

QTEST_MAIN(DeliveriesTabTest)
#include "DeliveriesTabTest.moc"
