// The download of a release: only a complete, verified file reaches the updater; anything else leaves
// nothing behind in TempDownloads.
#include "FakeClock.h"
#include "RecordingDialogs.h"
#include "RecordingShellActions.h"
#include "ScriptedUpdateWindows.h"
#include "TestFiles.h"
#include "UpdateServer.h"
#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "update/TQdrAppUpdateDownloadBox.h"
#include "update/TQdrAppUpdateNotifyBox.h"
#include "update/UpdateBackup.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::update;

namespace {
// Size of the generated release in bytes; the refusal texts in download_data quote it as "300000"
// and "300001".
constexpr int kSize = 300000;
// The only dialog expected when a verified download is handed over to the updater.
const QString kStarting = QStringLiteral("showInformation: Viruv Zelvan® LiveUpdate gaat nu starten");

// Builds the same bytes on every call, so the file the server sends, the digests in download_data
// and the content checks all agree; each byte is i * 7 mod 251, which stays below 251 and fits in
// a char.
QByteArray release() {
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (int i = 0; i < kSize; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

} // namespace

class UpdateDownloadTest : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    // The log stamps its lines with the fake clock's time, which is why the expected log line in
    // download starts with a fixed "09:05".
    ActivityLog m_log{m_clock};
    RecordingDialogs m_dialogs;
    RecordingShellActions m_shell;
    // Scripted download window: download sets cancelAfterBytes to trigger a cancel, and the later
    // tests read downloadShown to check that the window never opened.
    ScriptedUpdateWindows m_windows;
    // Replaced in init, so each test function gets a fresh, empty program folder; the
    // QTemporaryDir it replaces removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Lives for the whole test case and holds release.bin, written once in initTestCase.
    QTemporaryDir m_files;
    QString m_releasePath;

    // Ends in a slash because callers append file and folder names directly.
    QString programFolder() const { return m_folder->path() + QLatin1Char('/'); }
    QStringList downloads() const {
        // Hidden files are listed too, so a leftover partial file with a hidden name would still
        // make the list non-empty.
        return QDir(programFolder() + "TempDownloads").entryList(QDir::Files | QDir::Hidden);
    }
    // The one-second idle time-out is why the stalled row expects "binnen 1 seconden" in its log
    // line.
    std::unique_ptr<TQdrAppUpdateNotifyBox> notifyBox(const QString& url) {
        auto box = std::make_unique<TQdrAppUpdateNotifyBox>(
            UpdateServices{programFolder(), m_dialogs, m_shell, m_windows, m_log});
        box->Offer.manifest.DownloadFileURL = url;
        box->Offer.idleTimeoutMs = 1000;
        return box;
    }
    // Turns each recorded dialog into "kind: text", the form used in the expectedDialogs column.
    QStringList dialogs() const {
        QStringList result;
        for (const auto& box : m_dialogs.shown)
            result.append(box.kind + QStringLiteral(": ") + box.text);
        return result;
    }

private slots:
    void initTestCase() {
        // Expected texts are in Dutch and use Dutch digit grouping, as in "1.024 KB/sec".
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
        m_releasePath = m_files.filePath("release.bin");
        QFile file(m_releasePath);
        // The file must hold exactly kSize bytes, or every content comparison against release()
        // would fail.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(release()) == kSize);
    }

    // Runs before each test function; the recorders are reset by assignment so calls from one test
    // never show up in the next.
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        // Most tests expect TempDownloads to exist; unusableTargetIsAnError removes it for its
        // last row.
        QVERIFY(QDir(programFolder()).mkdir("TempDownloads"));
        m_dialogs.shown.clear();
        m_shell = RecordingShellActions();
        m_windows = ScriptedUpdateWindows();
    }

    // Every refusal leaves one log line that says why; the digests the manifest gives are all checked.
    void download_data() {
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<THashType>("hashType");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("sha1"); // a SHA-1 the manifest gives beside the configured digest
        QTest::addColumn<qint64>("cancelAfter");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<QStringList>("expectedDialogs");
        QTest::addColumn<QString>("refusal"); // the end of the log line; empty: no line

        // Base route: the server sends release.bin in chunks of 32768 bytes; with() copies it and
        // adds one extra key, so each broken-transfer row differs from a good download in a single
        // setting.
        const QJsonObject file{{"body_file", m_releasePath}, {"chunk", 32768}};
        auto with = [&file](const char* key, const QJsonValue& value) {
            QJsonObject route = file;
            route.insert(QLatin1String(key), value);
            return route;
        };
        const QString md5 = QCryptographicHash::hash(release(), QCryptographicHash::Md5).toHex().toUpper();
        const QString sha1 = QCryptographicHash::hash(release(), QCryptographicHash::Sha1).toHex().toUpper();
        const QString damaged = "showError: De download is beschadigd.";
        const QStringList cancelled{"confirm: Deze software update afbreken?",
                                    "showError: De software update werd afgebroken."};
        QTest::newRow("no digest") << file << THashType::None << ""
                                   << "" << qint64(-1) << true << QStringList{kStarting} << "";
        QTest::newRow("SHA-1 matches")
            << file << THashType::SHA1 << sha1 << "" << qint64(-1) << true << QStringList{kStarting} << "";
        // The manifest gives a SHA-1 next to the CRC-32 here, and both must match for the file to
        // be handed over.
        QTest::newRow("CRC-32 matches") << file << THashType::CRC32 << "B825CA3E" << sha1 << qint64(-1)
                                        << true << QStringList{kStarting} << "";
        // A lower-case hex digest is expected to be refused, while the SHA-1 rows use upper-case
        // hex and pass.
        QTest::newRow("MD5 in lower case") << file << THashType::MD5 << md5.toLower() << "" << qint64(-1)
                                           << false << QStringList{damaged} << "de controlesom klopt niet";
        // With no digest type set, a SHA-1 of forty zeros is still checked and makes the download
        // fail.
        QTest::newRow("wrong SHA-1 without a digest type")
            << file << THashType::None << "" << QString(40, QLatin1Char('0')) << qint64(-1) << false
            << QStringList{damaged} << "de controlesom klopt niet";
        // A configured digest type with an empty digest counts as a failed check, not as a skipped
        // one.
        QTest::newRow("digest type without its digest")
            << file << THashType::MD5 << ""
            << "" << qint64(-1) << false << QStringList{damaged} << "de controlesom klopt niet";
        // The transfer breaks after 100000 of 300000 bytes, and the log line reports both figures.
        QTest::newRow("connection closed mid-body") << with("close_after", 100000) << THashType::None << ""
                                                    << "" << qint64(-1) << false << QStringList()
                                                    << "404 Connection closed, na 100000 van 300000 bytes";
        QTest::newRow("stalled mid-body")
            << with("stall_after", 100000) << THashType::None << ""
            << "" << qint64(-1) << false << QStringList()
            << "404 Geen gegevens ontvangen binnen 1 seconden, na 100000 van 300000 bytes";
        // The announced length is 300001 while the body has 300000 bytes, so the full body arrives
        // and is still refused.
        QTest::newRow("shorter than announced") << with("head_length", kSize + 1) << THashType::None << ""
                                                << "" << qint64(-1) << false << QStringList()
                                                << "300000 van de aangekondigde 300001 bytes ontvangen";
        // The body is one byte longer than announced; the wording comes from the network layer, so
        // only the number of log lines is checked.
        QTest::newRow("longer than announced") << with("head_length", kSize - 1) << THashType::None << ""
                                               << "" << qint64(-1) << false << QStringList() << "0";
        QTest::newRow("not found") << QJsonObject{{"status", 404}} << THashType::None << ""
                                   << "" << qint64(-1) << false << QStringList() << "0";
        // The 0.02 delay slows the transfer, so the cancel after 60000 bytes lands mid-body; a
        // cancel shows the confirm and error dialogs but writes no log line.
        QTest::newRow("cancelled") << with("delay", 0.02) << THashType::None << ""
                                   << "" << qint64(60000) << false << cancelled << "";
        // Even a cancel that comes once all 300000 bytes have arrived hands nothing over and
        // leaves no file.
        QTest::newRow("cancelled after the last byte") << file << THashType::None << ""
                                                       << "" << qint64(kSize) << false << cancelled << "";
    }

    void download() {
        QFETCH(QJsonObject, route);
        QFETCH(THashType, hashType);
        QFETCH(QString, digest);
        QFETCH(QString, sha1);
        QFETCH(qint64, cancelAfter);
        QFETCH(bool, handedOver);
        QFETCH(QStringList, expectedDialogs);
        QFETCH(QString, refusal);

        UpdateServer server;
        server.setRoutes({{"/rel/ZelvanVODO.tar.gz", route}});
        const QString url = server.url("/rel/ZelvanVODO.tar.gz");
        auto box = notifyBox(url);
        box->Offer.hashType = hashType;
        box->Offer.manifest.SHA1Hash = sha1;
        (hashType == THashType::MD5    ? box->Offer.manifest.MD5Hash
         : hashType == THashType::SHA1 ? box->Offer.manifest.SHA1Hash
                                       : box->Offer.manifest.CRC32Hash) = digest;
        m_windows.cancelAfterBytes = cancelAfter;
        // Taken before the click, so only lines logged by this download are compared.
        const qsizetype logLines = m_log.lines().size();
        box->DownloadButtonClick();

        QCOMPARE(dialogs(), expectedDialogs);
        const QStringList logged = m_log.lines().mid(0, m_log.lines().size() - logLines);
        if (refusal.isEmpty())
            QCOMPARE(logged, QStringList());
        else if (refusal != "0") // "0": a refusal whose wording comes from the network layer
            QCOMPARE(logged, QStringList{"09:05 - Update: download van " + url + " geweigerd: " + refusal +
                                         "; niets geïnstalleerd"});
        else
            QCOMPARE(logged.size(), 1);
        const QString target = programFolder() + "TempDownloads/ZelvanVODO.tar.gz";
        // A refused or cancelled download must leave TempDownloads empty, start no process and ask
        // for no quit.
        if (!handedOver) {
            QCOMPARE(downloads(), QStringList());
            QVERIFY(m_shell.started.isEmpty());
            QCOMPARE(m_shell.quitRequests, 0);
            return;
        }
        QCOMPARE(downloads(), QStringList{"ZelvanVODO.tar.gz"});
        QCOMPARE(TestFiles::read(target), release());
        QCOMPARE(m_shell.quitRequests, 1);
        QCOMPARE(m_shell.started.size(), 1);
        // The updater is started from the program folder with the downloaded file's path, wrapped
        // in single quotes, as its one argument.
        QCOMPARE(m_shell.started[0].program, programFolder() + "ZelvanUpdater");
        QCOMPARE(m_shell.started[0].arguments, QStringList{"'" + target + "'"});
    }

    // Without an announced size, the click does nothing visible, and the server must not see a GET
    // request.
    void noAnnouncedSizeDownloadsNothing() {
        UpdateServer server;
        server.setRoutes({{"/r/x.bin", QJsonObject{{"body", "abc"}, {"length", "none"}}}});
        auto box = notifyBox(server.url("/r/x.bin"));
        box->DownloadButtonClick();
        QVERIFY(!m_windows.downloadShown);
        QVERIFY(m_dialogs.shown.isEmpty());
        QCOMPARE(downloads(), QStringList());
        QVERIFY(!server.requests().contains("GET "));
    }

    void unusableTargetIsAnError_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("withFolder");
        // Port 1 on loopback is expected to fail; every row should end in a file-creation error
        // before any download window opens.
        QTest::newRow("address ends in /") << "http://127.0.0.1:1/rel/" << true;
        QTest::newRow("dot dot") << "http://127.0.0.1:1/rel/.." << true;
        // The literal is split so that the hex escape stops at \x01; written as one string,
        // "\x01b" would be read as a single escape.
        QTest::newRow("control character") << "http://127.0.0.1:1/rel/a\x01"
                                              "b"
                                           << true;
        QTest::newRow("no TempDownloads") << "http://127.0.0.1:1/rel/x.bin" << false;
    }

    void unusableTargetIsAnError() {
        QFETCH(QString, url);
        QFETCH(bool, withFolder);
        if (!withFolder)
            QVERIFY(QDir(programFolder()).rmdir("TempDownloads"));
        auto box = notifyBox(url);
        QString message;
        try {
            box->DownloadButtonClick();
        } catch (const AppError& error) {
            message = error.message();
        }
        // As the file system says it: the path it could not create, then the reason.
        const QString path = programFolder() + "TempDownloads/" + url.mid(url.lastIndexOf('/') + 1);
        QVERIFY2(message.startsWith("Cannot create file \"" + path + "\". "), qPrintable(message));
        QVERIFY(!m_windows.downloadShown);
        // Nothing may be created next to TempDownloads, and without it the program folder must
        // stay empty.
        QCOMPARE(QDir(programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 withFolder ? QStringList{"TempDownloads"} : QStringList());
        QCOMPARE(downloads(), QStringList());
    }

    void transferFigures() {
        TQdrAppUpdateDownloadBox box(m_dialogs, TQdrAppUpdateFileSizeUnit::Auto);
        box.ProgressBar1->setMaximum(10485760);
        QCOMPARE(box.transferText(10485760), QStringLiteral("10 MB of 10 MB (100%)"));
        // 3 * 1048576 bytes in 3000 ms gives 1048576 bytes per second, which is 1024 KB/sec. The
        // remaining 10485760 - 3145728 = 7340032 bytes take 7 seconds at that speed.
        box.showFigures(3 * 1048576, 3000);
        QCOMPARE(box.SpeedLabel->text(), QStringLiteral("1.024 KB/sec"));
        QCOMPARE(box.ElapsedTimeLabel->text(), QStringLiteral("00:00:03"));
        QCOMPARE(box.RemainingTimeLabel->text(), QStringLiteral("00:00:07"));
        // 4194304 + 4000 bytes in 2000 ms gives 2099152 bytes per second, just over 2 MB, which is
        // shown as "2 MB/sec".
        box.showFigures(4 * 1048576 + 4000, 2000);
        QCOMPARE(box.SpeedLabel->text(), QStringLiteral("2 MB/sec"));
    }

    void backupKeepsOneCopy() {
        const QString executable = m_files.filePath("ZelvanVODO");
        // QFile::copy does not overwrite, so a copy left from an earlier run is removed first.
        QFile::remove(executable);
        QVERIFY(QFile::copy(m_releasePath, executable));
        UpdateBackup::copyExecutable(programFolder(), executable);
        // The second call must replace the first backup and must not add a second file.
        UpdateBackup::copyExecutable(programFolder(), executable);
        QCOMPARE(QDir(programFolder() + "Backups").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"ZelvanVODO"});
        QCOMPARE(TestFiles::read(programFolder() + "Backups/ZelvanVODO"), release());
    }

    void backupThatCannotBeWrittenIsSilent() {
        // A regular file named Backups stops the backup folder from being created; copyExecutable
        // must return without throwing, and the file must stay.
        QFile blocker(programFolder() + "Backups");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UpdateBackup::copyExecutable(programFolder(), m_releasePath);
        QVERIFY(QFileInfo(programFolder() + "Backups").isFile());
    }
};

QTEST_MAIN(UpdateDownloadTest)
#include "UpdateDownloadTest.moc"
