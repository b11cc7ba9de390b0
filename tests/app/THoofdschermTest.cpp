/*
 * Drives the main window end to end in a temporary program folder. It uses a fake clock, recorded
 * dialogs and shell actions, and, where a database is needed, an embedded-database fixture. Tests
 * read the window back through its ui() controls, log, tray icon, popup menu and timer. The
 * settings file the window writes once it is destroyed is checked by parsing the elements under
 * Hoofdscherm in file order. Cases cover the first start, restoring and clamping stored values,
 * saving on close, the threaded timer tick, the SMS and update actions, cron-style single runs and
 * unreadable settings files.
 */
#include "app/THoofdscherm.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "RecordingDialogs.h"
#include "RecordingShellActions.h"
#include "TestFiles.h"
#include "WebPostServer.h"
#include "app/WorkingFolders.h"
#include "sms/TWebPost.h"
#include "update/TQdrAppUpdate.h"

#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelvan::update;
using namespace zelvan::app;

namespace {
// Wraps the given elements in the UTF-8 declaration and the Configuration and Hoofdscherm envelope
// the window reads.
QByteArray settingsFile(const QByteArray& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration><Hoofdscherm>" + elements +
           "</Hoofdscherm></Configuration>\n";
}

// The element names under Hoofdscherm with their texts, in file order.
QList<QPair<QString, QString>> storedElements(const QString& path) {
    QDomDocument document;
    // A file that does not parse gives an empty list, so comparisons against it fail instead of
    // crashing.
    if (!document.setContent(TestFiles::read(path)))
        return {};
    QList<QPair<QString, QString>> result;
    const QDomElement section = document.documentElement().firstChildElement(QStringLiteral("Hoofdscherm"));
    // Only direct children of the first Hoofdscherm element are listed, and text() joins any
    // nested text.
    for (QDomElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        result.append({e.tagName(), e.text()});
    return result;
}

// The control values in the order of the settings file.
QStringList controlValues(const THoofdschermUi& ui) {
    // Check boxes become yes or no and numbers become decimal strings, so the whole form compares
    // as one QStringList. An entry's index is the position used in restoresStoredValues.
    auto yesNo = [](const QCheckBox* box) {
        return box->isChecked() ? QStringLiteral("yes") : QStringLiteral("no");
    };
    return {ui.xLoginDatabase->text(),
            ui.xLoginServer->text(),
            ui.xLoginSQL->text(),
            ui.xPaswoordSQL->text(),
            yesNo(ui.VODO_Controle),
            ui.xODBC->text(),
            QString::number(ui.TrackTransparantie->value()),
            QString::number(ui.Gebruikersnummer->value()),
            ui.SMSTestnummer->text(),
            ui.SMSTestbericht->text(),
            yesNo(ui.chkVerwijderen)};
}

// Counts the paint events of the object it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& paints) : m_paints(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        // Returning false lets every paint go on to the widget.
        return false;
    }

private:
    // A reference, so the counted int must outlive the filter.
    int& m_paints;
};

// The values shown by a window started without a settings file, in controlValues order: interval
// 15, user number 1, SMS test number and message filled in, both boxes unchecked.
const QStringList kDesignTimeValues{"", "", "", "", "no", "", "15", "1", "+316", "ZELVAN TESTBERICHT", "no"};
} // namespace

class THoofdschermTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeClock m_clock;
    // Records dialogs instead of showing them; init empties the record for each test.
    RecordingDialogs m_dialogs;
    RecordingShellActions m_shell;

    // Ends in a slash because paths here are formed by appending names directly.
    QString folder() const { return m_dir->path() + QLatin1Char('/'); }
    QString settingsPath() const { return folder() + QStringLiteral("ZelvanVODO.xml"); }
    std::unique_ptr<THoofdscherm> start() {
        // Every window in a test shares the same clock and the same dialog and shell recorders.
        return std::make_unique<THoofdscherm>(folder(), m_clock, m_dialogs, nullptr, &m_shell);
    }

private slots:
    void init() {
        // A fresh folder per test, so each start begins without a settings file.
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs.shown.clear();
    }

    void firstStartCreatesFoldersAndDesignTimeValues() {
        auto window = start();
        QStringList made;
        for (const QString& name : WorkingFolders::names())
            if (QDir(folder() + name).exists())
                made.append(name);
        QCOMPARE(made, WorkingFolders::names());
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);
        QCOMPARE(controlValues(window->ui()), kDesignTimeValues);
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Viruv Zelvan Transparantie - v" ZELVAN_PROJECT_VERSION));
        QCOMPARE(window->trayIcon().toolTip(), window->windowTitle());
        QVERIFY(window->ui().Logboek->toPlainText().isEmpty());
        // Nothing is written at start; the file appears only once the window is destroyed.
        QVERIFY(!QFile::exists(settingsPath()));

        window.reset();
        const auto written = storedElements(settingsPath());
        // 13 elements: FormVersion, the eleven control values, then the retry waiting times.
        QCOMPARE(written.size(), 13);
        QCOMPARE(written.first(), qMakePair(QStringLiteral("FormVersion"), QStringLiteral("0")));
        QCOMPARE(written.last(),
                 qMakePair(QStringLiteral("Herhaalwachttijden_Text"), QStringLiteral("15m, 1h, 4h")));

        // The second start reads that file and shows the same values without logging anything.
        auto second = start();
        QVERIFY(second->ui().Logboek->toPlainText().isEmpty());
        QCOMPARE(controlValues(second->ui()), kDesignTimeValues);
    }

    void layoutAndNames() {
        auto window = start();
        QCOMPARE(window->size(), QSize(700, 410));
        const QTabWidget* tabs = window->ui().RzPageControl1;
        QCOMPARE(tabs->tabPosition(), QTabWidget::South);
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{"Instellingen", "Logboek", "SMS", "Interval", "Update"}));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(window->ui().Button4->text(), QStringLiteral("VERBERGEN NAAR TAAKBALK"));
        QCOMPARE(window->ui().Button5->text(), QStringLiteral("SLUITEN"));
        QCOMPARE(window->ui().xPaswoordSQL->echoMode(), QLineEdit::Password);
        // The text is held in the dynamic property hint rather than in the tooltip.
        QCOMPARE(window->ui().xLoginServer->toolTip(), QString());
        QCOMPARE(window->ui().xLoginServer->property("hint").toString(),
                 QStringLiteral("Locatie SQL database"));
        QStringList menu;
        for (const QAction* action : window->popupMenu().actions())
            menu << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(menu, (QStringList{"Update", "Details", "-", "Sluiten"}));
        // At start the timer fires every 15000 ms.
        QCOMPARE(window->transparantiesTimer().interval(), 15000);
        QVERIFY(window->transparantiesTimer().isActive());
    }

    // The tick reads the scheduling check box and the track bar; the named invoice export is reachable.
    void timerTickAndInvoiceExportAreWired() {
        DbFixture database;
        THoofdscherm window(database.folder(), m_clock, m_dialogs);
        // The sqlite: prefix points the server field at the fixture's embedded database.
        window.ui().xLoginServer->setText(QStringLiteral("sqlite:") + DbFixture::databaseName());
        // Seven minutes, used only once scheduling is checked.
        window.ui().TrackTransparantie->setValue(7);
        QSignalSpy ticks(&window.program(), &Program::tickFinished);
        // The slot is called directly, but the tick finishes on its own thread, so the count is
        // awaited with QTRY.
        window.TransparantiesTimer();
        QTRY_COMPARE(ticks.size(), 1);
        // After a tick, the title gains the fake clock's date and time in brackets, and the
        // tooltip follows it.
        QCOMPARE(window.windowTitle(), QStringLiteral("Viruv Zelvan Transparantie - v" ZELVAN_PROJECT_VERSION
                                                      " (14-03-2026 09:05)"));
        QCOMPARE(window.trayIcon().toolTip(), window.windowTitle());
        // With the scheduling box unchecked, the interval stays at 15000 ms.
        QCOMPARE(window.transparantiesTimer().interval(), 15000);

        window.ui().VODO_Controle->setChecked(true);
        window.TransparantiesTimer();
        QTRY_COMPARE(ticks.size(), 2);
        // Checked, the interval becomes the track bar's minutes times 60000: 7 gives 420000 ms.
        QCOMPARE(window.transparantiesTimer().interval(), 7 * 60000);
        QVERIFY(window.transparantiesTimer().isActive());

        bool exported = false;
        // Calling the method by name shows that DoShowInvoiceAsPDF is invokable through the
        // meta-object system; Q_RETURN_ARG receives its bool.
        QVERIFY(QMetaObject::invokeMethod(&window, "DoShowInvoiceAsPDF", Q_RETURN_ARG(bool, exported),
                                          Q_ARG(QString, database.folder() + QStringLiteral("Geen.QR3")),
                                          Q_ARG(QString, database.folder() + QStringLiteral("factuur.pdf"))));
        QVERIFY(exported);
        QVERIFY(m_dialogs.shown.isEmpty());
    }

    // The tick works on a thread of its own: while it waits on a database server that never answers, the
    // window's events go on and it repaints; the tick's failure then arrives in the log.
    void theWindowKeepsRunningDuringATick() {
        // This server accepts connections but never answers, so the tick's database login hangs
        // until it times out.
        QTcpServer silentServer;
        QVERIFY(silentServer.listen(QHostAddress::LocalHost));
        auto window = start();
        window->show();
        // The server field takes the host and port separated by a comma.
        window->ui().xLoginServer->setText(QStringLiteral("127.0.0.1,%1").arg(silentServer.serverPort()));
        int paints = 0;
        PaintCounter counter(paints);
        window->installEventFilter(&counter);
        QSignalSpy ticks(&window->program(), &Program::tickFinished);
        window->TransparantiesTimer();
        // Waits until the tick's connection has reached the server, so the tick is known to be in
        // progress.
        QTRY_VERIFY_WITH_TIMEOUT(silentServer.hasPendingConnections(), 10000);
        int timerEvents = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&] { ++timerEvents; });
        // Over the one-second wait a 50 ms beat fires about 20 times; requiring at least 10 shows
        // that the main thread is not blocked.
        beat.start(50);
        const int paintsBefore = paints;
        // update() only schedules a repaint, so the paint count rises only if the event loop is
        // running.
        window->update();
        QTest::qWait(1000);
        QVERIFY2(timerEvents >= 10, qPrintable(QString::number(timerEvents)));
        QVERIFY(paints > paintsBefore);
        QCOMPARE(ticks.size(), 0);
        // The tick ends when the login times out, which may take much longer than the second
        // waited above.
        QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), 1, 30000);
        // lines() lists the newest entry first, so entry 0 is the tick's failure.
        QVERIFY2(window->log().lines().value(0).contains(QStringLiteral("Timeout expired")),
                 qPrintable(window->log().lines().join('\n')));
    }

    void updateButtonAndTrayItemBackUpAndCheck() {
        auto window = start();
        TQdrAppUpdate& update = window->liveUpdate();
        QCOMPARE(update.Version, QStringLiteral(ZELVAN_PROJECT_VERSION));
        QVERIFY(update.UpdateFileURL.endsWith(QStringLiteral("/liveupdate/ZelvanVODO/Updates.txt")));
        // Without a manifest address the check answers at once, without a server.
        update.UpdateFileURL.clear();
        // The backup copy is Backups/ plus the file name of the running executable.
        const QString backup = folder() + QStringLiteral("Backups/") +
                               QFileInfo(QCoreApplication::applicationFilePath()).fileName();

        // The button copies the executable into Backups before checking, and the copy is compared
        // byte for byte.
        window->ui().SpeedButton4->click();
        QCOMPARE(TestFiles::read(backup), TestFiles::read(QCoreApplication::applicationFilePath()));
        QVERIFY(QFile::remove(backup));
        // The first popup menu entry does the same; the backup is removed first so that this
        // second copy can be seen.
        window->popupMenu().actions().first()->trigger();
        QVERIFY(QFile::exists(backup));
        // One no-update dialog for each of the two triggers, and nothing is logged.
        QCOMPARE(m_dialogs.shown.size(), 2);
        for (const auto& shown : m_dialogs.shown)
            QCOMPARE(shown.text, QStringLiteral("Er is geen nieuwe versie beschikbaar."));
        QVERIFY(window->ui().Logboek->toPlainText().isEmpty());
    }

    void restoresStoredValues_data() {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<int>("position"); // index into the control values
        QTest::addColumn<QString>("expected");
        // Out-of-range numbers are clamped (90 to 60, 0 to 1, -5 to 0). Text that is not a number,
        // such as 2x, keeps the design-time 15. Y, yes and TRUE check a box, while an unknown word
        // leaves it unchecked. Entities are decoded. With FormVersion -1 the xODBC element is not
        // applied.
        QTest::newRow("interval above range")
            << QByteArray("<TrackTransparantie_Position>90</TrackTransparantie_Position>") << 6 << "60";
        QTest::newRow("interval below range")
            << QByteArray("<TrackTransparantie_Position>0</TrackTransparantie_Position>") << 6 << "1";
        QTest::newRow("user number below range")
            << QByteArray("<Gebruikersnummer_Value>-5</Gebruikersnummer_Value>") << 7 << "0";
        QTest::newRow("letters in a number")
            << QByteArray("<TrackTransparantie_Position>2x</TrackTransparantie_Position>") << 6 << "15";
        QTest::newRow("Y is yes") << QByteArray("<VODO_Controle_Checked>Y</VODO_Controle_Checked>") << 4
                                  << "yes";
        QTest::newRow("yes in lower case")
            << QByteArray("<VODO_Controle_Checked>yes</VODO_Controle_Checked>") << 4 << "yes";
        QTest::newRow("TRUE") << QByteArray("<chkVerwijderen_Checked>TRUE</chkVerwijderen_Checked>") << 10
                              << "yes";
        QTest::newRow("unknown word")
            << QByteArray("<chkVerwijderen_Checked>misschien</chkVerwijderen_Checked>") << 10 << "no";
        QTest::newRow("escaped text")
            << QByteArray("<xLoginServer_Text>a&amp;b&lt;c;d</xLoginServer_Text>") << 1 << "a&b<c;d";
        QTest::newRow("empty text") << QByteArray("<SMSTestnummer_Text></SMSTestnummer_Text>") << 8 << "";
        QTest::newRow("negative FormVersion skips")
            << QByteArray("<FormVersion>-1</FormVersion><xODBC_Text>dsn</xODBC_Text>") << 5 << "";
    }

    void restoresStoredValues() {
        QFETCH(QByteArray, elements);
        QFETCH(int, position);
        QFETCH(QString, expected);
        TestFiles::write(settingsPath(), settingsFile(elements));
        auto window = start();
        QStringList expectedValues = kDesignTimeValues;
        // Only the value at one position differs from the design-time list; every other control
        // must keep its default.
        expectedValues[position] = expected;
        QCOMPARE(controlValues(window->ui()), expectedValues);
        // Clamping and skipping are silent: nothing is logged.
        QVERIFY(window->ui().Logboek->toPlainText().isEmpty());
    }

    void restoredIntervalUpdatesItsHint() {
        TestFiles::write(settingsPath(),
                         settingsFile("<TrackTransparantie_Position>42</TrackTransparantie_Position>"));
        auto window = start();
        // The track bar's tooltip is set from the restored value, not only from later moves.
        QCOMPARE(window->ui().TrackTransparantie->toolTip(), QStringLiteral("42 minuten"));
    }

    void closeSavesEveryValueAndTheNextStartShowsThem() {
        {
            auto window = start();
            const THoofdschermUi& ui = window->ui();
            ui.xLoginDatabase->setText(QStringLiteral("Zelvan"));
            ui.xLoginServer->setText(QStringLiteral("sql01\\ZELVAN"));
            ui.xLoginSQL->setText(QStringLiteral("sa"));
            // Markup characters in the password must round-trip through the file.
            ui.xPaswoordSQL->setText(QStringLiteral("p<a>s&s;w=rd"));
            ui.VODO_Controle->setChecked(true);
            ui.xODBC->setText(QStringLiteral("ZelvanDSN"));
            ui.TrackTransparantie->setValue(5);
            ui.Gebruikersnummer->setValue(12);
            ui.SMSTestnummer->setText(QStringLiteral("+31612345678"));
            ui.SMSTestbericht->setText(QStringLiteral("Tëst"));
            ui.chkVerwijderen->setChecked(true);
            // SLUITEN hides the window; the file is written when the block ends and destroys it.
            ui.Button5->click();
            QVERIFY(!window->isVisible());
        }
        const auto written = storedElements(settingsPath());
        QStringList names;
        for (const auto& element : written)
            names << element.first;
        QCOMPARE(names,
                 (QStringList{"FormVersion", "xLoginDatabase_Text", "xLoginServer_Text", "xLoginSQL_Text",
                              "xPaswoordSQL_Text", "VODO_Controle_Checked", "xODBC_Text",
                              "TrackTransparantie_Position", "Gebruikersnummer_Value", "SMSTestnummer_Text",
                              "SMSTestbericht_Text", "chkVerwijderen_Checked", "Herhaalwachttijden_Text"}));
        // Index 5 is VODO_Controle_Checked, written as TRUE for a checked box.
        QCOMPARE(written[5].second, QStringLiteral("TRUE"));

        auto next = start();
        QCOMPARE(controlValues(next->ui()),
                 (QStringList{"Zelvan", "sql01\\ZELVAN", "sa", "p<a>s&s;w=rd", "yes", "ZelvanDSN", "5", "12",
                              "+31612345678", "Tëst", "yes"}));
        next->ui().VODO_Controle->setChecked(false);
        // Closing and then destroying the window writes FALSE for the box just unchecked.
        next->close();
        next.reset();
        QCOMPARE(storedElements(settingsPath())[5].second, QStringLiteral("FALSE"));
    }

    void hidingKeepsTheFileUntilAnOrderlyEnd() {
        const QByteArray before = settingsFile("<xODBC_Text>old</xODBC_Text>");
        TestFiles::write(settingsPath(), before);
        auto window = start();
        window->show();
        window->ui().xODBC->setText(QStringLiteral("new"));
        // Hiding to the taskbar may hide or minimise the window depending on the platform, so
        // either is accepted.
        window->ui().Button4->click();
        QTRY_VERIFY(!window->isVisible() || window->isMinimized());
        // A process killed now would leave exactly this file behind.
        QCOMPARE(TestFiles::read(settingsPath()), before);
        // Only destroying the window writes the typed value.
        window.reset();
        QVERIFY(storedElements(settingsPath())
                    .contains(qMakePair(QStringLiteral("xODBC_Text"), QStringLiteral("new"))));
    }

    void trayIconClickRestoresTheHiddenWindow_data() {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("restores");
        QTest::newRow("single click") << QSystemTrayIcon::Trigger << true;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << true;
        QTest::newRow("menu") << QSystemTrayIcon::Context << false;
    }

    void trayIconClickRestoresTheHiddenWindow() {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, restores);
        auto window = start();
        window->show();
        window->hide();
        // The activation signal is emitted directly; only the context-menu reason leaves the
        // window hidden.
        emit window->trayIcon().activated(reason);
        QCOMPARE(window->isVisible(), restores);
    }

    void testButtonUsesTheTypedSettings() {
        DbFixture database;
        THoofdscherm window(database.folder(), m_clock, m_dialogs);
        window.ui().xLoginServer->setText(QStringLiteral("sqlite:") + DbFixture::databaseName());
        // Button3 connects with the typed settings, reports in one dialog and leaves the
        // connection closed again.
        window.ui().Button3->click();
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown.first().title, QStringLiteral("Database koppeling"));
        QVERIFY(!window.ado().connected());

        // The missing database gives no further dialog. Instead the log gets two lines, the first
        // being the second prefixed with the fake clock's time.
        window.ui().xLoginServer->setText(QStringLiteral("sqlite:ontbreekt.db"));
        window.ui().Button3->click();
        QCOMPARE(m_dialogs.shown.size(), 1);
        const QStringList lines = window.ui().Logboek->toPlainText().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("09:05 - ") + lines[1]);
    }

    void transactionsAreLoggedByNameWithTheUserNumber() {
        DbFixture database;
        THoofdscherm window(database.folder(), m_clock, m_dialogs);
        window.ui().xLoginServer->setText(QStringLiteral("sqlite:") + DbFixture::databaseName());
        window.ui().Gebruikersnummer->setValue(42);
        // Five ints and a remark; the row stores the user number, the first and fifth ints and the
        // remark with its apostrophe intact.
        QVERIFY(QMetaObject::invokeMethod(&window, "LogTransactie", Q_ARG(int, 10), Q_ARG(int, 20),
                                          Q_ARG(int, 30), Q_ARG(int, 40), Q_ARG(int, 50),
                                          Q_ARG(QString, QStringLiteral("it's"))));
        QCOMPARE(database.sqlite(QStringLiteral("select tra_gebruiker, tra_ritstaat, tra_code, tra_opmerking "
                                                "from TRANSACTIES")),
                 QStringLiteral("42|10|50|it's"));

        // Logging the transaction left the connection open, and SLUITEN closes it.
        QVERIFY(window.ado().connected());
        window.ui().Button5->click();
        QVERIFY(!window.ado().connected());
    }

    // TEST sends the typed message to the typed number through the company's gateway and logs the reply's
    // meaning; an empty number stops before anything is sent.
    void smsTestButtonSendsThroughTheGateway() {
        DbFixture database;
        // A local server that gives the reply named in its arguments to every request.
        WebPostServer gateway({"--reply", "01"});
        // Gateway 1 selects the GET form, and the server column carries the local port.
        database.sqlite(
            QStringLiteral("insert into constanten (con_bdr_id, con_sms_gateway, con_sms_server, "
                           "con_sms_actie, con_sms_inlognaam, con_sms_wachtwoord, con_sms_afzender) "
                           "values (1, 1, '127.0.0.1:%1', '/sms?', 'zelvan', 'geheim', 'Zelvan')")
                .arg(gateway.port()));
        THoofdscherm window(database.folder(), m_clock, m_dialogs);
        window.ui().xLoginServer->setText(QStringLiteral("sqlite:") + DbFixture::databaseName());
        QCOMPARE(window.webPost().Agent, QStringLiteral("Zelvan"));
        QCOMPARE(window.webPost().Port, 80);
        // With an empty number, nothing is sent and only a log line is added.
        window.ui().SMSTestnummer->setText(QString());
        window.ui().Button2->click();
        window.ui().SMSTestnummer->setText(QStringLiteral("+31612345678"));
        window.ui().Button2->click();
        // Query values are percent-encoded: + becomes %2B and the space %20. The reference is one
        // to five digits.
        QVERIFY(QRegularExpression(QStringLiteral("^GET /sms\\?username=zelvan&password=geheim&destination="
                                                  "%2B31612345678&body=ZELVAN%20TESTBERICHT&sender=Zelvan"
                                                  "&reference=\\d{1,5} HTTP/1.1$"))
                    .match(QString::fromLatin1(gateway.requestLine()))
                    .hasMatch());
        // Newest first: the success of the second click comes before the refusal from the first.
        QCOMPARE(
            window.log().lines(),
            (QStringList{QStringLiteral("09:05 - SMS taak: SMS- bericht met succes verzonden"),
                         QStringLiteral("09:05 - SMS taak: controleer lengte van bericht of SMS nummer")}));
        QVERIFY(m_dialogs.shown.isEmpty());
    }

    // A run for cron: one tick with scheduling on, true only when every due report went out, and the
    // settings file left byte for byte.
    void runOnceTicksWithSchedulingAndKeepsTheSettingsFile() {
        DbFixture database;
        const QString settings = database.folder() + QStringLiteral("ZelvanVODO.xml");
        // The file has scheduling off, while runOnce ticks with scheduling on regardless.
        const QByteArray file = settingsFile("<xLoginServer_Text>sqlite:zelvan.db</xLoginServer_Text>"
                                             "<VODO_Controle_Checked>FALSE</VODO_Controle_Checked>");
        TestFiles::write(settings, file);
        {
            THoofdscherm window(database.folder(), m_clock, m_dialogs);
            // No Transparantie rows means nothing is due, so the run succeeds.
            QVERIFY(window.program().runOnce());
            // An active report due before the fake clock's time, whose report file does not exist.
            database.sqlite(QStringLiteral(
                "insert into Transparantie (tra_id, tra_omschrijving, tra_actief, tra_volgende_rapport, "
                "tra_dagen, tra_bdr_id, tra_locatie) values (1, 'Omzet', 1, '2026-03-01 00:00:00', 7, 1, "
                "'/bestaat/niet/Omzet.QR3')"));
            // The failed report makes the run return false and is logged with its path.
            QVERIFY(!window.program().runOnce());
            QVERIFY2(!window.log().lines().filter(QStringLiteral("/bestaat/niet/Omzet.QR3")).isEmpty(),
                     qPrintable(window.log().lines().join('\n')));
            // The run-once window does not start its own timer.
            QVERIFY(!window.transparantiesTimer().isActive());
        }
        // Even after the window is destroyed, the settings file is unchanged byte for byte.
        QCOMPARE(TestFiles::read(settings), file);
    }

    void unparseableFileIsLoggedOnceAndKept() {
        // The xODBC_Text element is never closed, so the document does not parse.
        const QByteArray broken("<Configuration><Hoofdscherm><xODBC_Text>dsn</Hoofdscherm>");
        TestFiles::write(settingsPath(), broken);
        auto window = start();
        const QStringList lines = window->ui().Logboek->toPlainText().split('\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("09:05 - ")), qPrintable(lines.first()));
        // After the failure, the title has no version and the tooltip is the shorter name.
        QCOMPARE(window->windowTitle(), QStringLiteral("Viruv Zelvan Transparantie"));
        QCOMPARE(window->trayIcon().toolTip(), QStringLiteral("Viruv Zelvan"));
        QCOMPARE(controlValues(window->ui()), kDesignTimeValues);
        window->ui().xODBC->setText(QStringLiteral("typed after the failure"));
        window->close();
        window.reset();
        // The value typed after the failure is not written; the new file holds only FormVersion 0,
        // and the broken original is kept beside it.
        QCOMPARE(storedElements(settingsPath()), (QList<QPair<QString, QString>>{{"FormVersion", "0"}}));
        QCOMPARE(TestFiles::read(settingsPath() + QStringLiteral(".onleesbaar")), broken);
        QVERIFY(m_dialogs.shown.isEmpty());
    }
};

// QTEST_MAIN creates the full QApplication that the widgets and tray icon need.
QTEST_MAIN(THoofdschermTest)
#include "THoofdschermTest.moc"
