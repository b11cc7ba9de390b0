/*
 * Tests that LogFile writes every line an ActivityLog gets to a file, each prefixed with the
 * clock's date and time. Every case sets the same fixed time, so expected lines can be written out
 * in full. The cases cover a restart that appends to the earlier run's file, and lines from
 * another thread arriving in order. They also cover rotation into numbered older files under a
 * byte bound, and a folder that cannot be written while the log itself keeps working.
 */
#include "app/LogFile.h"
#include "FakeClock.h"
#include "TestFiles.h"
#include "core/ActivityLog.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace zelvan::app;
using zelvan::core::ActivityLog;

namespace {
// Drops the final newline before splitting, so a file of n lines gives n entries and an empty file
// gives none.
QStringList fileLines(const QString& path) {
    const QString text = QString::fromUtf8(TestFiles::read(path));
    return text.isEmpty() ? QStringList() : text.chopped(1).split(QLatin1Char('\n'));
}
} // namespace

class LogFileTest : public QObject {
    Q_OBJECT

    FakeClock m_clock;

private slots:
    void init() { m_clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7))); }

    void aRestartAppendsToTheEarlierRunsLines() {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Logs");
        {
            ActivityLog log(m_clock);
            // This line is added before follow yet appears in the file, so follow also writes the
            // lines the log already holds.
            log.AddLogLine(QStringLiteral(" - voor het volgen"));
            LogFile file(folder, m_clock);
            file.follow(log);
            log.AddLogLine(QStringLiteral(" - Verzenden rapport gestart /srv/rapport.pdf"));
            // Replacing the log's lines only appends to the file: the earlier lines stay, and this
            // one is written without the "09:05 - " prefix.
            log.replaceAll(QStringLiteral("Geen verbinding"));
        }
        // A later day for the second run; its one line is appended after the first run's three.
        m_clock.set(QDateTime(QDate(2026, 3, 15), QTime(23, 59, 1)));
        ActivityLog log(m_clock);
        LogFile file(folder, m_clock);
        file.follow(log);
        log.AddLogLine(QStringLiteral(" - tweede start"));

        QCOMPARE(file.path(), folder + QStringLiteral("/ZelvanVODO.log"));
        QCOMPARE(
            fileLines(file.path()),
            (QStringList{"2026-03-14 09:05:07 09:05 - voor het volgen",
                         "2026-03-14 09:05:07 09:05 - Verzenden rapport gestart /srv/rapport.pdf",
                         "2026-03-14 09:05:07 Geen verbinding", "2026-03-15 23:59:01 23:59 - tweede start"}));
    }

    // The scheduled work logs from a thread of its own: its lines reach the file from the log's thread, in
    // the order they were written.
    void linesFromAnotherThreadReachTheFileInOrder() {
        QTemporaryDir dir;
        ActivityLog log(m_clock);
        LogFile file(dir.path(), m_clock);
        file.follow(log);
        // The worker writes a hundred lines while the test thread waits for it; the file check is
        // polled so the test thread's event loop can deliver them.
        QScopedPointer<QThread> worker(QThread::create([&log] {
            for (int number = 1; number <= 100; ++number)
                log.AddLogLine(QStringLiteral(" - regel %1").arg(number));
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QTRY_COMPARE(fileLines(file.path()).size(), 100);
        const QStringList lines = fileLines(file.path());
        for (int number = 1; number <= 100; ++number)
            QCOMPARE(lines[number - 1], QStringLiteral("2026-03-14 09:05:07 09:05 - regel %1").arg(number));
    }

    void rotationKeepsItsBound_data() {
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("olderFiles");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("expectedFiles");
        // Every line is 38 bytes, so a file of 100 bytes holds two lines and one of 114 exactly three.
        QTest::newRow("within the bound") << 100 << 5 << 2 << 1;
        QTest::newRow("one rotation") << 100 << 5 << 3 << 2;
        // 114 bytes hold three lines, so 9 lines fill three files exactly; with 2 older files
        // kept, nothing is lost.
        QTest::newRow("exactly full") << 114 << 2 << 9 << 3;
        QTest::newRow("five older files kept") << 100 << 5 << 40 << 6;
        QTest::newRow("one older file kept") << 100 << 1 << 40 << 2;
        QTest::newRow("none kept") << 100 << 0 << 5 << 1;
        // At 30 bytes every 38-byte line gets a file of its own, so 5 lines leave the current file
        // and 2 older ones, holding the last three lines.
        QTest::newRow("a line longer than the bound") << 30 << 2 << 5 << 3;
    }

    void rotationKeepsItsBound() {
        QFETCH(int, maxBytes);
        QFETCH(int, olderFiles);
        QFETCH(int, lines);
        QFETCH(int, expectedFiles);
        QTemporaryDir dir;
        ActivityLog log(m_clock);
        LogFile file(dir.path(), m_clock, maxBytes, olderFiles);
        file.follow(log);
        QStringList written;
        for (int number = 1; number <= lines; ++number) {
            const QString text = QStringLiteral(" - regel %1").arg(number, 3, 10, QLatin1Char('0'));
            log.AddLogLine(text);
            written.append(QStringLiteral("2026-03-14 09:05:07 09:05") + text);
        }

        QStringList kept;
        const QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name | QDir::Reversed);
        QCOMPARE(names.size(), expectedFiles);
        // Oldest first: ZelvanVODO.log.N down to ZelvanVODO.log, which sorts last when reversed.
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            // A file may pass maxBytes only when a single line is longer than the bound, and then
            // holds just that one 38-byte line.
            QVERIFY2(QFileInfo(path).size() <= qMax<qint64>(maxBytes, 38), qPrintable(name));
            kept += fileLines(path);
        }
        // The kept lines are the newest ones, in order, without a gap.
        QVERIFY(!kept.isEmpty());
        QCOMPARE(kept, written.mid(written.size() - kept.size()));
    }

    void aFolderThatCannotBeWrittenLosesOnlyTheFileLines() {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Logs");
        // A file at the folder's path keeps the folder from being made, so the first line cannot
        // reach a file.
        TestFiles::write(folder, "in de weg");
        ActivityLog log(m_clock);
        LogFile file(folder, m_clock);
        file.follow(log);
        log.AddLogLine(QStringLiteral(" - niet in het bestand"));
        // The log itself still holds the line that the file lost.
        QCOMPARE(log.lines().size(), 1);

        // With the obstacle gone the next line is written, so the folder is tried again for each
        // line; the lost line is not written later.
        QVERIFY(QFile::remove(folder));
        log.AddLogLine(QStringLiteral(" - weer in het bestand"));
        QCOMPARE(fileLines(file.path()), QStringList{"2026-03-14 09:05:07 09:05 - weer in het bestand"});
    }
};

QTEST_GUILESS_MAIN(LogFileTest)
#include "LogFileTest.moc"
