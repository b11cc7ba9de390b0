/*
 * Tests TQdrAppUpdate's update check against a local UpdateServer, with every outward-facing side
 * replaced by a recorder: a FakeClock behind the ActivityLog, RecordingDialogs,
 * RecordingShellActions and ScriptedUpdateWindows. component builds an updater wired to these
 * shared recorders. Each test serves a manifest and files over HTTP, calls CheckForUpdate and
 * compares its return value and the flattened list from events with what it expects. cleanup
 * resets the recorders after each run. VersionOrder::isOlder is tested on its own against a table
 * of version pairs.
 */
#include "FakeClock.h"
#include "RecordingDialogs.h"
#include "RecordingShellActions.h"
#include "ScriptedUpdateWindows.h"
#include "UpdateServer.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "update/TQdrAppUpdate.h"
#include "update/VersionOrder.h"

#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::update;

namespace {
// Expected events take the form events builds: kind, colon, text. kWebSiteQuestion has a carriage
// return between its two sentences.
const QString kNoNewVersion = QStringLiteral("showInformation: Er is geen nieuwe versie beschikbaar.");
const QString kWebSiteQuestion =
    QStringLiteral("confirm: Er is geen nieuwe versie beschikbaar.\rWenst u de website te openen?");
// Set as UpdatePageURL on every component. It is the page expected to open after the website
// question is confirmed, unless the manifest names a page of its own.
const QString kSitePage = QStringLiteral("http://site.test");
} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    // Built on the fake clock; every check below expects it to stay empty.
    ActivityLog m_log{m_clock};
    RecordingDialogs m_dialogs;
    RecordingShellActions m_shell;
    ScriptedUpdateWindows m_windows;
    // Handed to the updater, with a trailing slash, as its folder; downloads are expected under
    // TempDownloads inside it.
    QTemporaryDir m_folder;

    // A new updater on each call, but all of them share the same recorders, so events gathers
    // everything shown since the last cleanup.
    std::unique_ptr<TQdrAppUpdate> component() {
        auto update = std::make_unique<TQdrAppUpdate>(
            UpdateServices{m_folder.path() + QLatin1Char('/'), m_dialogs, m_shell, m_windows, m_log});
        update->UpdatePageURL = kSitePage;
        return update;
    }

    // Every box, window and page the check showed, in a form the table can state.
    QStringList events() const {
        // Boxes come first, then window notes, then opened URLs, so the order across kinds is
        // fixed here and not by when each happened. A box with a title reads "kind: title: text".
        QStringList result;
        for (const auto& box : m_dialogs.shown)
            result.append(box.kind + QStringLiteral(": ") +
                          (box.title.isEmpty() ? QString() : box.title + QStringLiteral(": ")) + box.text);
        result += m_windows.shown;
        for (const QString& url : m_shell.opened)
            result.append(QStringLiteral("open: ") + url);
        return result;
    }

private slots:
    void versionOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("older");
        QTest::newRow("numbers, not text") << "9.0.2.99"
                                           << "9.0.2.100" << true;
        QTest::newRow("numbers, reversed") << "9.0.2.100"
                                           << "9.0.2.99" << false;
        QTest::newRow("equal") << "9.0.2.100"
                               << "9.0.2.100" << false;
        QTest::newRow("missing part is zero") << "9.0"
                                              << "9.0.0.0" << false;
        QTest::newRow("shorter but older") << "9.0"
                                           << "9.0.0.1" << true;
        // An empty version is older than any other, and nothing is older than an empty one.
        QTest::newRow("empty before any") << ""
                                          << "12" << true;
        QTest::newRow("nothing after empty") << "1.0"
                                             << "" << false;
        // The numbers decide; a tail only breaks a tie and loses to no tail; unreadable is never newer.
        const QList<std::tuple<const char*, const char*, bool>> tails{
            {"1.0.0.9-hotfix", "1.0.0.10", true},     {"1.0.0.10", "1.0.0.9-hotfix", false},
            {"1.0.0.10", "1.0.0.8b", false},          {"1.0.0.9", "1.0.0.10a", true},
            {"1.0.0.10a", "1.0.0.10", true},          {"1.0.0.10", "1.0.0.10a", false},
            {"1.0.0.10-rc1", "1.0.0.10", true},       {"1.0.0.10-rc2", "1.0.0.10-RC10", true},
            {"1.0.0.10-rc10", "1.0.0.10-rc2", false}, {"9.0.2.100b", "9.0.2.99", false},
            {"1.0.0.10", " 1.0.0.11 ", true},         {"1.0.0.10", "1.0.0.10.1", false},
            {"1.0.0.10", "v1.0.0.11", false},         {"1.0.0.10", "1:0", false},
            {"1.0.0.10", "4294967296", false},        {"1.0.0.10", "1.0.0.11 beta", false}};
        for (const auto& [older, newer, result] : tails)
            QTest::addRow("%s before %s", older, newer) << older << newer << result;
    }

    void versionOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, older);
        QCOMPARE(VersionOrder::isOlder(a, b), older);
    }

    // manifest carries {section}, {SECTION} and {base} placeholders, which check fills in. readme
    // is the JSON route for /readme.txt. result is CheckForUpdate's expected return value.
    void check_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("manifest"); // "404": the manifest is missing; "none": no manifest address
        QTest::addColumn<QJsonObject>("readme");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("expected");

        const QString download = QStringLiteral("DownloadFileURL={base}/ZelvanVODO\n");
        const QString readme = QStringLiteral("ReadmeFileURL={base}/readme.txt\n");
        auto section = [](const QString& keys) { return QStringLiteral("[{section}]\n") + keys; };
        // Equal and older versions return false and show only the no-new-version box.
        QTest::newRow("equal version") << "9.0.2.100" << section("Version=9.0.2.100\n" + download)
                                       << QJsonObject() << false << false << QStringList{kNoNewVersion};
        QTest::newRow("older version") << "9.0.2.100" << section("Version=9.0.1.0\n" + download)
                                       << QJsonObject() << false << false << QStringList{kNoNewVersion};
        QTest::newRow("9.0.2.99 is no update of 9.0.2.100")
            << "9.0.2.100" << section("Version=9.0.2.99\n" + download) << QJsonObject() << false << false
            << QStringList{kNoNewVersion};
        QTest::newRow("9.0.2.100 is an update of 9.0.2.99")
            << "9.0.2.99" << section("Version=9.0.2.100\n" + download) << QJsonObject() << false << true
            << QStringList{"notify download=on memo="};
        // A missing manifest, or one without this program's section, leads to the website
        // question. Since confirmAnswer is true by default, the site page is opened.
        QTest::newRow("manifest missing") << "9.0.2.100"
                                          << "404" << QJsonObject() << false << false
                                          << QStringList{kWebSiteQuestion, "open: " + kSitePage};
        QTest::newRow("no section of this program")
            << "9.0.2.100"
            << "[Andere]\nVersion=99.0\n"
            << QJsonObject() << false << false << QStringList{kWebSiteQuestion, "open: " + kSitePage};
        // The manifest's own UpdatePageURL replaces kSitePage as the page that is opened.
        QTest::newRow("manifest names its own page")
            << "9.0.2.100" << section("UpdatePageURL=http://release.test/9\n") << QJsonObject() << false
            << false << QStringList{kWebSiteQuestion, "open: http://release.test/9"};
        // Without a manifest address, no request is made, as the last check confirms, and only the
        // no-new-version box appears.
        QTest::newRow("no manifest address")
            << "9.0.2.100"
            << "none" << QJsonObject() << false << false << QStringList{kNoNewVersion};
        QTest::newRow("section and keys in any letter case")
            << "9.0.2.100"
            << "[{SECTION}]\nVERSION=10.0\ndownloadfileurl={base}/x\n"
            << QJsonObject() << false << true << QStringList{"notify download=on memo="};
        // SQLVersion leads to a warning box instead of the notify window, yet CheckForUpdate still
        // returns true.
        QTest::newRow("database scripts needed")
            << "9.0.2.100" << section("Version=10.0\nSQLVersion=12\n" + download) << QJsonObject() << false
            << true
            << QStringList{
                   "warning: SQL scripts controle is mislukt: U kunt de beschikbare update momenteel niet "
                   "installeren.\r\n\r\nTaxis Zelvan  beschikt niet over de juiste database versie en u "
                   "moet vooraf de SQL scripts uitvoeren.\r\n\r\nNoodzakelijke versie SQL scripts: 12"};
        // Without DownloadFileURL, the notify window opens with its download button disabled.
        QTest::newRow("no download address") << "9.0.2.100" << section("Version=10.0\n") << QJsonObject()
                                             << false << true << QStringList{"notify download=off memo="};
        // The readme's CR LF line ends appear in the memo as plain newlines.
        QTest::newRow("readme shown") << "9.0.2.100" << section("Version=10.0\n" + download + readme)
                                      << QJsonObject{{"body", "Nieuw:\r\n- sneller"}} << false << true
                                      << QStringList{"notify download=on memo=Nieuw:\n- sneller"};
        // Raw bytes are sent in base64; the expected memo shows them decoded as Windows-1252.
        QTest::newRow("readme in Windows-1252")
            << "9.0.2.100" << section("Version=10.0\n" + download + readme)
            << QJsonObject{{"body_b64", QString::fromLatin1(QByteArray("Caf\xe9 \x80 5").toBase64())}}
            << false << true << QStringList{QStringLiteral("notify download=on memo=Café € 5")};
        // A failed readme fetch puts its status and reason into the memo but does not stop the
        // check.
        QTest::newRow("readme fails")
            << "9.0.2.100" << section("Version=10.0\n" + download + readme)
            << QJsonObject{{"status", 500}, {"reason", "Interne fout"}} << false << true
            << QStringList{"notify download=on memo=Mislukt: 500 Interne fout"};
        // Silent checks show nothing at all when there is nothing new or the manifest is missing.
        QTest::newRow("silent, nothing new") << "9.0.2.100" << section("Version=9.0.2.100\n") << QJsonObject()
                                             << true << false << QStringList();
        QTest::newRow("silent, manifest missing") << "9.0.2.100"
                                                  << "404" << QJsonObject() << true << false << QStringList();
    }

    void check() {
        QFETCH(QString, running);
        QFETCH(QString, manifest);
        QFETCH(QJsonObject, readme);
        QFETCH(bool, silent);
        QFETCH(bool, result);
        QFETCH(QStringList, expected);

        // A fresh server for each row, so routes and recorded requests from one row do not carry
        // over to the next.
        UpdateServer server;
        auto update = component();
        const QString section = TQdrAppUpdate::SectionName();
        // Pins the section name, so a wrong name fails here instead of turning rows into "no
        // section" cases.
        QCOMPARE(section, QStringLiteral("test_update_check"));
        // {base} becomes the server's root URL; {SECTION} is the upper-cased name used by the
        // letter-case row.
        manifest.replace(QStringLiteral("{section}"), section)
            .replace(QStringLiteral("{SECTION}"), section.toUpper())
            .replace(QStringLiteral("{base}"), server.url(QString()));
        // The readme route is always served. For "404" the manifest route is left out, so the
        // server has nothing at that path.
        QJsonObject routes{{"/readme.txt", readme}};
        if (manifest != QLatin1String("404"))
            routes.insert(QStringLiteral("/liveupdate/Updates.txt"), textRoute(manifest));
        server.setRoutes(routes);
        update->Version = running;
        // "none" leaves UpdateFileURL unset. "404" still sets it, so the request is made and
        // fails.
        if (manifest != QLatin1String("none"))
            update->UpdateFileURL = server.url(QStringLiteral("/liveupdate/Updates.txt"));

        QCOMPARE(update->CheckForUpdate(silent), result);
        QCOMPARE(events(), expected);
        QVERIFY(m_log.lines().isEmpty());
        // A GET for the manifest must appear exactly when an address was set, the 404 rows
        // included.
        QCOMPARE(server.requests().contains("GET /liveupdate/Updates.txt"),
                 manifest != QLatin1String("none"));
    }

    // Follows the whole path: the notify window, the download button pressed by m_windows, the
    // file saved under TempDownloads (made beforehand here), and a single startDetached call that
    // receives the file's path in single quotes.
    void offerDownloadedAndHandedOver() {
        UpdateServer server;
        QVERIFY(QDir(m_folder.path()).mkdir("TempDownloads"));
        server.setRoutes(
            {{"/Updates.txt", textRoute("[" + TQdrAppUpdate::SectionName() +
                                        "]\nVersion=2.0\nDownloadFileURL=" + server.url("/ZelvanVODO"))},
             {"/ZelvanVODO", textRoute("nieuwe versie")}});
        auto update = component();
        update->Version = "1.0";
        update->UpdateFileURL = server.url("/Updates.txt");
        m_windows.pressDownload = true;
        QVERIFY(update->CheckForUpdate(false));
        const QString target = m_folder.path() + "/TempDownloads/ZelvanVODO";
        QCOMPARE(m_shell.started.size(), 1);
        QCOMPARE(m_shell.started[0].arguments, QStringList{"'" + target + "'"});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("nieuwe versie"));
        QVERIFY(m_log.lines().isEmpty());
    }

    // Nothing is expected to listen on loopback port 1, so the check treats the failed fetch like
    // a missing manifest. With confirmAnswer false, no page is opened.
    void unreachableServerCountsAsMissingManifest() {
        auto update = component();
        update->UpdateFileURL = QStringLiteral("http://127.0.0.1:1/Updates.txt");
        m_dialogs.confirmAnswer = false;
        QVERIFY(!update->CheckForUpdate(false));
        QCOMPARE(events(), QStringList{kWebSiteQuestion});
    }

    // A manifest one character over kTextLimit must make CheckForUpdate throw AppError before any
    // box or window appears.
    void oversizedManifestIsAnError() {
        UpdateServer server;
        server.setRoutes(
            {{"/Updates.txt", textRoute(QString(TQdrAppUpdate::kTextLimit + 1, QLatin1Char(';')))}});
        auto update = component();
        update->UpdateFileURL = server.url(QStringLiteral("/Updates.txt"));
        QVERIFY_THROWS_EXCEPTION(AppError, update->CheckForUpdate(false));
        QVERIFY(events().isEmpty());
    }

    // QtTest runs this after each test function and each data row, putting the recorders back to
    // their defaults.
    void cleanup() {
        m_dialogs.shown.clear();
        m_dialogs.confirmAnswer = true;
        m_shell.opened.clear();
        // Assigning fresh objects also resets pressDownload, cancelAfterBytes, started and
        // quitRequests, which the lines above do not touch.
        m_windows = ScriptedUpdateWindows();
        m_shell = RecordingShellActions();
    }
};

// Creates the application object and runs every private slot, each _data table feeding the slot of
// the same name.
QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
