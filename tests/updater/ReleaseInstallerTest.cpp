// The updater as the program starts it, against a temporary program folder with a stand-in program: what it
// installs, what it refuses, how it watches the new release, and that a kill at any step leaves one whole
// release that runs once the program is started again.
#include "ReleaseInstaller.h"
#include "ProgramLauncher.h"
#include "UpdaterLog.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using Files = QMap<QString, QByteArray>;

namespace {
// A file that cannot be opened reads as empty, which log() and runningVersion() treat as "not yet
// there". The content is returned untrimmed, so snapshots and program comparisons are byte-exact.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first, so callers can write "lib/b.txt" or "Export/rapport.pdf" into a
// fresh folder. The old file is removed first, so a new file is created rather than the existing
// one being opened and truncated. Every file gets the owner-execute bit, so the program and
// updater copies can be started; text files get it too.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// The stand-in program of one version; mode "run", "crash" (dies at start) or "broken" (fails its check).
QByteArray program(const QByteArray& version, const QByteArray& mode = "run") {
    return readFile(QStringLiteral(FAKE_PROGRAM)) + "\nFAKE " + version + ' ' + mode + '\n';
}

// The files of the old release and of the new one: every file is either all old or all new.
const Files kOldFiles{{"ZelvanVODO", program("1.0")}, {"a.txt", "oud"}, {"lib/b.txt", "oud"}};
// The new release adds c.txt, which the old one lacks, so an install must add a file and a
// rollback must take it away again. The mode changes only the program's trailer.
Files newFiles(const QByteArray& mode = "run") {
    return {
        {"ZelvanVODO", program("2.0", mode)}, {"a.txt", "nieuw"}, {"lib/b.txt", "nieuw"}, {"c.txt", "nieuw"}};
}

// Every file under the folder with its content, except what the updater and the program write themselves.
Files snapshot(const QString& folder) {
    // The names are relative to the folder. These files change with every run or belong to the
    // updater itself, so comparing them would make equal releases differ.
    // TempDownloads/release.tar.gz is not excluded here; the callers drop it where needed.
    static const QStringList kOwn{"ZelvanUpdater.log", "ZelvanUpdater", "running.txt", "ZelvanVODO.lock"};
    Files files;
    // Hidden is included so that dot-named entries such as the journal, the lock and
    // ".ZelvanUpdater-*" staging content count as differences. Folders themselves are not listed,
    // only the files under them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (!kOwn.contains(name))
            files.insert(name, readFile(path));
    }
    return files;
}
} // namespace

// init() gives each test a fresh temporary program folder, and cleanup() kills every process
// recorded in m_started. This includes programs that the updater started and that runningVersion()
// found afterwards.
class ReleaseInstallerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // It ends with '/', so file names are appended directly.
    QString m_folder;
    QList<qint64> m_started;

    QString log() const { return QString::fromUtf8(readFile(m_folder + "ZelvanUpdater.log")); }
    // Only entries whose names start with ".ZelvanUpdater-" match; ".ZelvanUpdater.journal" and
    // ".ZelvanUpdater.lock" do not. The names are joined with spaces so that a failed comparison
    // shows what was left, and the result is empty when nothing was.
    QString stagingLeftovers() const {
        return QDir(m_folder).entryList({".ZelvanUpdater-*"}, QDir::AllEntries | QDir::Hidden).join(' ');
    }

    // A .tar.gz of the given files, in TempDownloads/ as the download leaves it.
    QString archive(const Files& files) {
        // The stage folder lies in m_dir, outside the program folder, so it never shows up in a
        // snapshot. It is cleared on each call so that files of an earlier archive do not slip in.
        const QString stage = m_dir->filePath("stage");
        QDir(stage).removeRecursively();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(stage + '/' + it.key(), it.value());
        const QString path = m_folder + "TempDownloads/release.tar.gz";
        QFile::remove(path);
        QProcess tar;
        // Because of -C and the list of top-level stage entries, the archive holds relative paths
        // such as "ZelvanVODO" and "lib/b.txt". Hidden entries are listed too, so a
        // ".ZelvanUpdater.journal" row really ends up in the archive.
        tar.start("tar", QStringList{"-czf", path, "-C", stage} +
                             QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        tar.waitForFinished();
        return path;
    }

    // Runs ZelvanUpdater '<release>' as the program does; its exit code, or -1 when it was killed.
    int runUpdater(const QString& release, const QByteArray& killAt = {}) {
        QProcess updater;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A one-second watch keeps each test short. ZELVAN_UPDATER_KILL_AT names a step, such as
        // "staging" or "switched", at which the updater is to die; those runs are expected to
        // return -1.
        environment.insert("ZELVAN_UPDATER_WATCH_SECONDS", "1");
        if (!killAt.isEmpty())
            environment.insert("ZELVAN_UPDATER_KILL_AT", QString::fromLatin1(killAt));
        updater.setProcessEnvironment(environment);
        // The whole path is passed as one argument wrapped in single quotes;
        // theProgramTakesTheQuotedPathOnly shows that bare arguments give exit code 2.
        updater.start(m_folder + "ZelvanUpdater", {"'" + release + "'"});
        updater.waitForFinished(60000);
        // A run that ended by a signal counts as a crash and gives -1, whatever exit code Qt
        // reports.
        return updater.exitStatus() == QProcess::NormalExit ? updater.exitCode() : -1;
    }

    // The version of the program that runs now, once it has said so; empty when none comes up.
    QString runningVersion() {
        // The function polls for up to 15 s, every 50 ms. A line such as "2.0 12345" is accepted
        // only while process 12345 still exists (signal 0 checks without sending). A running.txt
        // left by a program that has already ended therefore never counts. The pid is recorded so
        // that cleanup() stops it.
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            const QList<QByteArray> running = readFile(m_folder + "running.txt").trimmed().split(' ');
            if (running.size() == 2 && ::kill(running.at(1).toLongLong(), 0) == 0) {
                m_started.append(running.at(1).toLongLong());
                return QString::fromLatin1(running.at(0));
            }
            QTest::qWait(50);
        }
        return {};
    }

    // A start of the program as the desktop or the service manager makes it.
    void startProgram() {
        qint64 pid = 0;
        // The working folder is the program folder, and the pid is kept for cleanup().
        QVERIFY(QProcess::startDetached(m_folder + "ZelvanVODO", {}, m_folder, &pid));
        m_started.append(pid);
    }

    // The expected state is the snapshot taken before, minus every name of the old release, plus
    // every file of the given release. Settings, Export and Backups must therefore be exactly as
    // they were. For "2.0" this adds c.txt and the new contents; for "1.0" it puts back the old
    // ones.
    void verifyWhole(const QString& version, const Files& before) {
        Files expected = before;
        for (const QString& name : kOldFiles.keys())
            expected.remove(name);
        expected.insert(version == "2.0" ? newFiles() : kOldFiles);
        Files now = snapshot(m_folder);
        // The downloaded archive is left out on both sides: an install removes it, while a refusal
        // or rollback may keep it.
        now.remove("TempDownloads/release.tar.gz");
        expected.remove("TempDownloads/release.tar.gz");
        QCOMPARE(now, expected);
    }

private slots:
    void init() {
        // Each test starts from its own folder, holding the old release, the real updater binary,
        // and files that belong to the user rather than to a release: settings, a report and a
        // backup.
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->filePath("program") + '/';
        for (auto it = kOldFiles.cbegin(); it != kOldFiles.cend(); ++it)
            writeFile(m_folder + it.key(), it.value());
        writeFile(m_folder + "ZelvanUpdater", readFile(QStringLiteral(ZELVAN_UPDATER)));
        writeFile(m_folder + "ZelvanVODO.xml", "<Configuration/>");
        writeFile(m_folder + "Export/rapport.pdf", "%PDF");
        // The backup carries its own version, 0.9, distinct from both releases.
        writeFile(m_folder + "Backups/ZelvanVODO", program("0.9"));
        QDir().mkpath(m_folder + "TempDownloads");
    }

    void cleanup() {
        // A pid can be recorded twice, by startProgram() and by runningVersion(); killing it twice
        // does no harm.
        for (const qint64 pid : std::as_const(m_started))
            ::kill(pid_t(pid), SIGKILL);
        m_started.clear();
    }

    // The updater returns 0 only after watching the new program for the one-second watch. The log
    // must name all four installed files.
    void installsAndKeepsARunningRelease() {
        const Files before = snapshot(m_folder);
        QCOMPARE(runUpdater(archive(newFiles())), 0);
        QCOMPARE(runningVersion(), "2.0");
        verifyWhole("2.0", before);
        QVERIFY(!QFile::exists(m_folder + "TempDownloads/release.tar.gz"));
        QCOMPARE(stagingLeftovers(), QString());
        QVERIFY2(log().contains("Geïnstalleerd: ZelvanVODO, a.txt, c.txt, lib/b.txt") &&
                     log().contains("ZelvanVODO gestart (proces"),
                 qPrintable(log()));
    }

    // A bare executable as the release replaces only the program: it becomes executable, and a.txt
    // keeps its old content.
    void installsAnExecutable() {
        writeFile(m_folder + "TempDownloads/ZelvanVODO", program("2.0"));
        QCOMPARE(runUpdater(m_folder + "TempDownloads/ZelvanVODO"), 0);
        QCOMPARE(runningVersion(), "2.0");
        QCOMPARE(readFile(m_folder + "ZelvanVODO"), program("2.0"));
        QVERIFY(QFileInfo(m_folder + "ZelvanVODO").isExecutable());
        QCOMPARE(readFile(m_folder + "a.txt"), "oud");
    }

    // Neither refusal nor rollback loses the old release, and the old program runs again afterwards.
    void keepsTheOldReleaseWhenTheNewOneFails_data() {
        // The "broken" program exits 1 from its self-check, so the release is refused before
        // anything moves. The "crash" program passes the check but calls std::abort(), which is
        // signal 6, and is rolled back after it has been installed.
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("logged");
        QTest::newRow("fails its self-check")
            << QByteArray("broken")
            << "Geweigerd, niets gewijzigd: de nieuwe versie start niet (afsluitcode 1)";
        QTest::newRow("dies at its start")
            << QByteArray("crash")
            << "Vorige versie teruggezet: de nieuwe versie stopte na 0 s (signaal 6, SIGABRT)";
    }

    void keepsTheOldReleaseWhenTheNewOneFails() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, logged);
        const Files before = snapshot(m_folder);
        // Both cases end with exit code 1, and the old program, version 1.0, is running again
        // afterwards.
        QCOMPARE(runUpdater(archive(newFiles(mode))), 1);
        QCOMPARE(runningVersion(), "1.0");
        verifyWhole("1.0", before);
        QVERIFY2(log().contains(logged), qPrintable(log()));
        QCOMPARE(stagingLeftovers(), QString());
    }

    // Killed at each step, then the program started again: one whole release runs, nothing is left over.
    void everyKillLeavesOneWholeRunningRelease_data() {
        // killAt names the step at which the updater dies, and version is the release that must
        // run once the program is started again. Kills up to "checked" leave 1.0. From "switching"
        // on, the install is finished to 2.0. With a crashing release, a kill while watching or
        // rolling back ends at 1.0.
        QTest::addColumn<QByteArray>("killAt");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("logged");
        QTest::newRow("while unpacking") << QByteArray("staging") << QByteArray("run") << "1.0"
                                         << "er was nog niets gewijzigd";
        QTest::newRow("after the self-check") << QByteArray("checked") << QByteArray("run") << "1.0"
                                              << "er was nog niets gewijzigd";
        QTest::newRow("before the first file moves") << QByteArray("switching") << QByteArray("run") << "2.0"
                                                     << "afgemaakt";
        QTest::newRow("with the program moved, the rest not")
            << QByteArray("placed-one") << QByteArray("run") << "2.0"
            << "afgemaakt";
        QTest::newRow("after the switch") << QByteArray("switched") << QByteArray("run") << "2.0"
                                          << "afgemaakt";
        QTest::newRow("while watching a good release") << QByteArray("watched") << QByteArray("run") << "2.0"
                                                       << "de nieuwe versie draait en blijft";
        QTest::newRow("while watching a dying release")
            << QByteArray("watched") << QByteArray("crash") << "1.0"
            << "nog niet bewezen";
        QTest::newRow("while putting the old release back")
            << QByteArray("rolling-back") << QByteArray("crash") << "1.0"
            << "onderbroken terugzetten afgemaakt";
    }

    void everyKillLeavesOneWholeRunningRelease() {
        QFETCH(QByteArray, killAt);
        QFETCH(QByteArray, mode);
        QFETCH(QString, version);
        QFETCH(QString, logged);
        const Files before = snapshot(m_folder);
        QCOMPARE(runUpdater(archive(newFiles(mode)), killAt), -1);
        startProgram();
        // A resumed updater gives a trial program that holds no lock 30 s to take it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_folder + ".ZelvanUpdater.journal") &&
                                     !QFile::exists(m_folder + ".ZelvanUpdater.lock"),
                                 60000);
        QCOMPARE(runningVersion(), version);
        verifyWhole(version, before);
        QVERIFY2(log().contains(logged), qPrintable(log()));
        QCOMPARE(stagingLeftovers(), QString());
    }

    // Killed just after it started a new release that is slow to come up, the updater is started again at
    // once, as the service manager does: the trial program, still on its way to its lock, runs and stays.
    void aRestartedUpdaterWaitsForATrialProgramThatIsSlowToStart() {
        // In "slow" mode the program sleeps two seconds before its main. The updater killed at
        // "started" therefore leaves a trial program that does not yet hold the program lock when
        // the second updater comes.
        const QString release = archive(newFiles("slow"));
        QCOMPARE(runUpdater(release, "started"), -1);
        QCOMPARE(runUpdater(release), 0);
        QVERIFY2(log().contains("de nieuwe versie draait en blijft"), qPrintable(log()));
        QCOMPARE(runningVersion(), "2.0");
        QVERIFY(!QFile::exists(m_folder + ".ZelvanUpdater.journal"));
    }

    void failureRestoresThePreviousVersion() {
        // A file named "plugins" stands where the archive needs a folder, so placing plugins/x.so
        // fails midway. The rollback must leave everything, that file included, as it was.
        writeFile(m_folder + "plugins", "a file where the archive wants a folder");
        const Files before = snapshot(m_folder);
        Files files = newFiles();
        files.insert("plugins/x.so", "x");
        QCOMPARE(runUpdater(archive(files)), 1);
        QCOMPARE(runningVersion(), "1.0");
        Files after = snapshot(m_folder);
        after.remove("TempDownloads/release.tar.gz");
        Files expected = before;
        expected.remove("TempDownloads/release.tar.gz");
        QCOMPARE(after, expected);
        QVERIFY2(
            log().contains("Vorige versie teruggezet: installatie mislukt: kan plugins/x.so niet plaatsen"),
            qPrintable(log()));
    }

    void refusesAReleaseOfTheWrongShape_data() {
        // An empty row stands for a text file given as the release. Each other row is refused
        // either for its shape or because it carries a name that belongs to the user or to the
        // updater.
        QTest::addColumn<Files>("files"); // empty: a text file instead of an archive
        QTest::newRow("neither program nor archive") << Files();
        QTest::newRow("archive without the program") << Files{{"lib/x.so", "x"}};
        QTest::newRow("program not at the top") << Files{{"zelvan-2.0/ZelvanVODO", program("2.0")}};
        // The program entry holds only a script line, although writeFile gives it the execute bit.
        QTest::newRow("program that is no executable") << Files{{"ZelvanVODO", "#!/bin/sh"}};
        QTest::newRow("settings in the archive")
            << Files{{"ZelvanVODO", program("2.0")}, {"ZelvanVODO.xml", "<x/>"}};
        QTest::newRow("reports in the archive")
            << Files{{"ZelvanVODO", program("2.0")}, {"Export/rapport.pdf", "leeg"}};
        QTest::newRow("a journal in the archive")
            << Files{{"ZelvanVODO", program("2.0")}, {".ZelvanUpdater.journal", "x"}};
    }

    void refusesAReleaseOfTheWrongShape() {
        QFETCH(Files, files);
        QString release = m_folder + "TempDownloads/release.txt";
        if (files.isEmpty())
            writeFile(release, "dit is geen release");
        else
            release = archive(files);
        const Files before = snapshot(m_folder);
        QCOMPARE(runUpdater(release), 1);
        // A refusal removes nothing, not even the release file itself.
        QCOMPARE(snapshot(m_folder), before);
        QVERIFY2(log().contains("Geweigerd, niets gewijzigd"), qPrintable(log()));
        QCOMPARE(runningVersion(), "1.0");
    }

    void refusesALinkInTheArchive() {
        const QString release = archive(newFiles());
        // The normal archive is rewritten to hold the program and a symbolic link named "passwd".
        // tar stores the link itself, not the file it points at.
        QVERIFY(QFile::link("/etc/passwd", m_dir->filePath("stage/passwd")));
        QProcess tar;
        tar.start("tar", {"-czf", release, "-C", m_dir->filePath("stage"), "ZelvanVODO", "passwd"});
        QVERIFY(tar.waitForFinished() && tar.exitCode() == 0);
        const Files before = snapshot(m_folder);
        QCOMPARE(runUpdater(release), 1);
        QCOMPARE(snapshot(m_folder), before);
    }

    void waitsUntilTheProgramHasEnded() {
        startProgram();
        QCOMPARE(runningVersion(), "1.0");
        QProcess updater;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZELVAN_UPDATER_WATCH_SECONDS", "1");
        updater.setProcessEnvironment(environment);
        updater.start(m_folder + "ZelvanUpdater", {"'" + archive(newFiles()) + "'"});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Wacht tot ZelvanVODO is beëindigd"), 30000);
        QCOMPARE(readFile(m_folder + "ZelvanVODO"), program("1.0"));
        ::kill(pid_t(m_started.constLast()), SIGTERM);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(runningVersion(), "2.0");
    }

    void changesNothingWhileTheProgramRuns() {
        startProgram();
        QCOMPARE(runningVersion(), "1.0");
        const QString release = archive(newFiles());
        const Files before = snapshot(m_folder);
        const UpdaterLog updaterLog(m_folder + "ZelvanUpdater.log");
        // The installer runs inside the test process, so its wait limit can be made short. With
        // the program still holding its lock, run() gives up and leaves every file as it was.
        ProgramLauncher launcher(m_folder, {});
        ReleaseInstaller installer(m_folder, updaterLog, launcher);
        installer.setWaitLimit(300);
        QVERIFY(!installer.run(release));
        QCOMPARE(snapshot(m_folder), before);
        QVERIFY(log().contains("ZelvanVODO is nog actief; niets gewijzigd"));
        QCOMPARE(stagingLeftovers(), QString());
    }

    void removesLeftoversOfAKilledUpdater() {
        // A staging folder left by a killed updater must be removed.
        writeFile(m_folder + ".ZelvanUpdater-abc123/new/ZelvanVODO", program("3.0"));
        // A link with a staging name that points at Export: removing it must not remove what
        // Export holds.
        QVERIFY(QFile::link(m_folder + "Export", m_folder + ".ZelvanUpdater-link"));
        writeFile(m_folder + "TempDownloads/ZelvanVODO", program("2.0"));
        QCOMPARE(runUpdater(m_folder + "TempDownloads/ZelvanVODO"), 0);
        QVERIFY(log().contains("Achtergebleven map .ZelvanUpdater-abc123 verwijderd"));
        QVERIFY(!QFile::exists(m_folder + ".ZelvanUpdater-abc123"));
        // A link of that name is no folder of ours: what it points at stays.
        QVERIFY(QFile::exists(m_folder + "Export/rapport.pdf"));
        // After a successful install, the downloaded executable is removed as well.
        QVERIFY(!QFile::exists(m_folder + "TempDownloads/ZelvanVODO"));
    }

    void theProgramTakesTheQuotedPathOnly() {
        // Two bare words instead of one quoted path are a wrong command line, which gives exit
        // code 2.
        QCOMPARE(QProcess::execute(m_folder + "ZelvanUpdater", {"een", "twee"}), 2);
    }
};

// Each private slot runs as a test, with init() before it and cleanup() after it.
QTEST_MAIN(ReleaseInstallerTest)
#include "ReleaseInstallerTest.moc"
