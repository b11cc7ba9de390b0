// The updater against a temporary program folder: what it installs, what it refuses, what it leaves alone.
#include "ReleaseInstaller.h"
#include "UpdaterLog.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Files = QMap<QString, QByteArray>;

namespace {
const QString kOld = QStringLiteral("/usr/bin/true");
const QString kNew = QStringLiteral("/usr/bin/false");

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void copyFile(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    QVERIFY(QFile::copy(from, to));
}

// Every file under the folder with its content, the updater's own log left out.
Files snapshot(const QString& folder) {
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name != "ZelvanUpdater.log")
            files.insert(name, readFile(path));
    }
    return files;
}
} // namespace

class ReleaseInstallerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_stage;

    QString log() const { return QString::fromUtf8(readFile(m_folder + "ZelvanUpdater.log")); }
    bool install(const QString& release, int waitLimitMs = 10000) {
        const UpdaterLog updaterLog(m_folder + "ZelvanUpdater.log");
        ReleaseInstaller installer(m_folder, updaterLog);
        installer.setWaitLimit(waitLimitMs);
        return installer.run(release);
    }
    // A .tar.gz of the given files (name -> source file, or content when it is no path).
    QString archive(const Files& files) {
        const QString stage = m_dir->filePath("stage");
        QDir(stage).removeRecursively();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.value().startsWith('/'))
                copyFile(QString::fromUtf8(it.value()), stage + '/' + it.key());
            else
                writeFile(stage + '/' + it.key(), it.value());
        }
        const QString path = m_dir->filePath("release.tar.gz");
        QFile::remove(path);
        QProcess tar;
        tar.start("tar", QStringList{"-czf", path, "-C", stage} +
                             QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
        tar.waitForFinished();
        return path;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->filePath("program") + '/';
        copyFile(kOld, m_folder + "ZelvanVODO");
        copyFile(kOld, m_folder + "Backups/ZelvanVODO");
        writeFile(m_folder + "ZelvanVODO.xml", "<Configuration/>");
        writeFile(m_folder + "Export/rapport.pdf", "%PDF");
        writeFile(m_folder + "VODO/LOGS/log.txt", "log");
        writeFile(m_folder + "plugins", "a file where an archive may want a folder");
    }

    void installsAnExecutable() {
        const Files before = snapshot(m_folder);
        const QString release = m_folder + "TempDownloads/ZelvanVODO";
        copyFile(kNew, release);
        QVERIFY(install(release));
        QCOMPARE(readFile(m_folder + "ZelvanVODO"), readFile(kNew));
        QVERIFY(QFileInfo(m_folder + "ZelvanVODO").isExecutable());
        Files after = snapshot(m_folder);
        QCOMPARE(after.take("ZelvanVODO"), readFile(kNew));
        after.remove("TempDownloads/ZelvanVODO");
        Files expected = before;
        expected.remove("ZelvanVODO");
        QCOMPARE(after, expected);
        QVERIFY2(log().contains("Geïnstalleerd: ZelvanVODO") && log().contains("ZelvanVODO gestart"),
                 qPrintable(log()));
    }

    void installsAnArchive() {
        const Files before = snapshot(m_folder);
        QVERIFY(install(archive({{"ZelvanVODO", kNew.toUtf8()},
                                 {"lib/libzelvan.so", "library"},
                                 {"docs/lees mij.txt", "nieuw"}})));
        Files after = snapshot(m_folder);
        QCOMPARE(after.take("ZelvanVODO"), readFile(kNew));
        QCOMPARE(after.take("lib/libzelvan.so"), QByteArray("library"));
        QCOMPARE(after.take("docs/lees mij.txt"), QByteArray("nieuw"));
        Files expected = before;
        expected.remove("ZelvanVODO");
        QCOMPARE(after, expected);
        QVERIFY(QFileInfo(m_folder + "ZelvanVODO").isExecutable());
    }

    void failureRestoresThePreviousVersion() {
        const Files before = snapshot(m_folder);
        // The program and a new file go in before "plugins/" fails: a file of that name is in the way.
        QVERIFY(
            !install(archive({{"ZelvanVODO", kNew.toUtf8()}, {"aaa.txt", "nieuw"}, {"plugins/x.so", "x"}})));
        QCOMPARE(snapshot(m_folder), before);
        QVERIFY2(log().contains("Installatie mislukt, vorige versie teruggezet"), qPrintable(log()));
        QVERIFY(log().contains("ZelvanVODO gestart"));
    }

    void refusesAReleaseOfTheWrongShape_data() {
        QTest::addColumn<Files>("files"); // empty: a text file instead of an archive
        QTest::newRow("neither program nor archive") << Files();
        QTest::newRow("archive without the program") << Files{{"lib/x.so", "x"}};
        QTest::newRow("program not at the top") << Files{{"zelvan-2.0/ZelvanVODO", kNew.toUtf8()}};
        QTest::newRow("program that is no executable") << Files{{"ZelvanVODO", "#!/bin/sh"}};
        QTest::newRow("settings in the archive")
            << Files{{"ZelvanVODO", kNew.toUtf8()}, {"ZelvanVODO.xml", "<x/>"}};
        QTest::newRow("reports in the archive")
            << Files{{"ZelvanVODO", kNew.toUtf8()}, {"Export/rapport.pdf", "leeg"}};
    }

    void refusesAReleaseOfTheWrongShape() {
        QFETCH(Files, files);
        const Files before = snapshot(m_folder);
        QString release = m_dir->filePath("release.txt");
        if (files.isEmpty())
            writeFile(release, "dit is geen release");
        else
            release = archive(files);
        QVERIFY(!install(release));
        QCOMPARE(snapshot(m_folder), before);
        QVERIFY2(log().contains("Geweigerd, niets gewijzigd"), qPrintable(log()));
    }

    void refusesALinkInTheArchive() {
        const Files before = snapshot(m_folder);
        const QString release = archive({{"ZelvanVODO", kNew.toUtf8()}});
        QVERIFY(QFile::link("/etc/passwd", m_dir->filePath("stage/passwd")));
        QProcess tar;
        tar.start("tar", {"-czf", release, "-C", m_dir->filePath("stage"), "ZelvanVODO", "passwd"});
        QVERIFY(tar.waitForFinished() && tar.exitCode() == 0);
        QVERIFY(!install(release));
        QCOMPARE(snapshot(m_folder), before);
    }

    void waitsUntilTheProgramHasEnded() {
        copyFile("/usr/bin/sleep", m_folder + "ZelvanVODO");
        QProcess running;
        running.start(m_folder + "ZelvanVODO", {"1"});
        QVERIFY(running.waitForStarted());
        QVERIFY(ReleaseInstaller::isRunning(m_folder + "ZelvanVODO"));
        copyFile(kNew, m_dir->filePath("new"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(install(m_dir->filePath("new")));
        QVERIFY(timer.elapsed() >= 500);
        QVERIFY(running.waitForFinished(1000));
        QCOMPARE(readFile(m_folder + "ZelvanVODO"), readFile(kNew));
        QVERIFY(log().contains("Wacht tot ZelvanVODO is beëindigd"));
    }

    void changesNothingWhileTheProgramRuns() {
        copyFile("/usr/bin/sleep", m_folder + "ZelvanVODO");
        QProcess running;
        running.start(m_folder + "ZelvanVODO", {"30"});
        QVERIFY(running.waitForStarted());
        const Files before = snapshot(m_folder);
        copyFile(kNew, m_dir->filePath("new"));
        QVERIFY(!install(m_dir->filePath("new"), 300));
        running.kill();
        running.waitForFinished();
        QCOMPARE(snapshot(m_folder), before);
        QVERIFY(log().contains("ZelvanVODO is nog actief; niets gewijzigd"));
        QVERIFY(!log().contains("gestart"));
    }

    void theProgramTakesTheQuotedPath() {
        copyFile(QStringLiteral(ZELVAN_UPDATER), m_folder + "ZelvanUpdater");
        const QString release = m_folder + "TempDownloads/ZelvanVODO";
        copyFile(kNew, release);
        QCOMPARE(QProcess::execute(m_folder + "ZelvanUpdater", {"'" + release + "'"}), 0);
        QCOMPARE(readFile(m_folder + "ZelvanVODO"), readFile(kNew));
        QCOMPARE(QProcess::execute(m_folder + "ZelvanUpdater", {"een", "twee"}), 2);
    }
};

QTEST_MAIN(ReleaseInstallerTest)
#include "ReleaseInstallerTest.moc"
