/*
 * Checks ActivityLog against a FakeClock. Each line gets the clock's hour and minute put straight
 * in front of its text and goes to the top of lines(), so the newest line comes first. Line
 * breaks, tabs and escape characters in a text turn into spaces. guard turns a thrown failure into
 * a line, while SilentAbort leaves none. Lines added on another thread are delivered later on the
 * log's own thread, in the order they were written.
 */
#include "core/ActivityLog.h"
#include "FakeClock.h"
#include "core/AppError.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace zelvan::core;

class ActivityLogTest : public QObject {
    Q_OBJECT

private slots:
    void newestLineComesFirst() {
        FakeClock clock(QDateTime(QDate(2026, 1, 2), QTime(7, 3)));
        ActivityLog log(clock);
        // The stamp is joined with no separator of its own; the " - " comes from the text. So " -
        // first" at 07:03 reads "07:03 - first", and "no separator" at 17:45 reads "17:45no
        // separator".
        log.AddLogLine(QStringLiteral(" - first"));
        log.AddLogLine(QStringLiteral(" - second"));
        // The clock is read again for each line, so only the third line carries the new time.
        clock.set(QDateTime(QDate(2026, 1, 2), QTime(17, 45)));
        log.AddLogLine(QStringLiteral("no separator"));
        QCOMPARE(log.lines(), (QStringList{"17:45no separator", "07:03 - second", "07:03 - first"}));
    }

    void aLineBreakInTheTextNeverSplitsTheLine() {
        FakeClock clock;
        ActivityLog log(clock);
        log.AddLogLine(
            QStringLiteral("550 eerste\r\ntweede\rderde\nvierde\u2028vijfde\tzesde\x1b[2Jzevende"));
        log.logFailure(AppError(QStringLiteral("Login failed\r\n")));
        // Each kind of break becomes exactly one space, so "\r\n" gives one space and not two. The
        // escape character becomes a space but "[2J" stays. logFailure puts " - " before the
        // message and keeps its trailing space.
        QCOMPARE(log.lines(), (QStringList{"09:05 - Login failed ",
                                           "09:05550 eerste tweede derde vierde vijfde zesde [2Jzevende"}));
    }

    void guardLogsFailuresAndPassesSilentAbort() {
        FakeClock clock;
        ActivityLog log(clock);
        log.guard([] { throw AppError(QStringLiteral("Verbinding mislukt")); });
        log.guard([] { throw SilentAbort(); });
        log.guard([] { throw std::runtime_error("bad state"); });
        log.guard([] { throw AppError(QString()); });
        // Four guards give three lines. SilentAbort logs nothing, a standard exception logs its
        // what() text, and an empty message still gives a stamped " - " line.
        QCOMPARE(log.lines(), (QStringList{"09:05 - ", "09:05 - bad state", "09:05 - Verbinding mislukt"}));
    }

    // If guard let the exception out of the timeout slot, the timer would not go on to tick 3.
    // Here only tick 1 leaves a line.
    void aFailingTimerTickGivesOneLineAndTheNextTickRuns() {
        FakeClock clock;
        ActivityLog log(clock);
        QTimer timer;
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            log.guard([&] {
                if (++ticks == 3)
                    timer.stop();
                if (ticks == 1)
                    throw AppError(QStringLiteral("Tabel Transparantie bestaat niet"));
            });
        });
        timer.start(0);
        QTRY_COMPARE(ticks, 3);
        QCOMPARE(log.lines(), (QStringList{"09:05 - Tabel Transparantie bestaat niet"}));
    }

    void replaceAllLeavesOnlyTheBareText() {
        FakeClock clock;
        ActivityLog log(clock);
        log.AddLogLine(QStringLiteral(" - old"));
        log.replaceAll(QStringLiteral("Login failed"));
        log.logFailure(AppError(QStringLiteral("Login failed")));
        QCOMPARE(log.lines(), (QStringList{"09:05 - Login failed", "Login failed"}));
    }

    // Work on another thread logs as the window's thread does: each line arrives on the log's thread, in
    // the order it was written, and is shown from there.
    void linesFromAnotherThreadArriveInOrderOnTheLogsThread() {
        FakeClock clock;
        ActivityLog log(clock);
        QList<QThread*> shownOn;
        connect(&log, &ActivityLog::lineAdded, &log, [&] { shownOn.append(QThread::currentThread()); });
        QThread* worker = QThread::create([&] {
            for (int number = 1; number <= 200; ++number)
                log.AddLogLine(QStringLiteral(" - %1").arg(number));
            log.guard([] { throw AppError(QStringLiteral("kapot")); });
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        // The worker has finished, yet nothing is listed yet. Each line is queued to the log's
        // thread and waits for its event loop, which QTRY_COMPARE runs.
        QVERIFY(log.lines().isEmpty());
        QTRY_COMPARE(log.lines().size(), 201);
        QCOMPARE(log.lines().first(), QStringLiteral("09:05 - kapot"));
        for (int number = 1; number <= 200; ++number)
            QCOMPARE(log.lines()[201 - number], QStringLiteral("09:05 - %1").arg(number));
        QCOMPARE(shownOn.count(QThread::currentThread()), 201);
    }
};

QTEST_GUILESS_MAIN(ActivityLogTest)
#include "ActivityLogTest.moc"
