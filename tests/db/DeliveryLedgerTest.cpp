// The claim of a due period and the delivery ledger on a real SQLite file, with two connections standing
// for two copies of the program.
#include "db/DeliveryLedger.h"
#include "DbFixture.h"
#include "core/AppError.h"
#include "db/DeliveryOverview.h"
#include "db/MainConnection.h"
#include "db/PeriodClaim.h"

#include <QProcess>
#include <QTest>

using namespace zelvan::core;
using namespace zelvan::db;

namespace {
const QDateTime kLast(QDate(2026, 3, 7), QTime(7, 30));
const QDateTime kNext(QDate(2026, 3, 14), QTime(7, 30));

// One copy of the program: its own connection, claim and ledger.
struct Copy {
    MainConnection connection;
    PeriodClaim claim{connection};
    DeliveryLedger ledger;
    Copy(const DbFixture& db, const QString& owner)
        : connection([&db] { return db.settings(); }, db.folder()), ledger(connection, owner) {}
};

PeriodClaim::Request request(const QDateTime& readLast = kLast) {
    PeriodClaim::Request request;
    request.subscriptionId = 1;
    request.readLastRun = readLast;
    request.readNextRun = kNext;
    request.lastRun = QDateTime(QDate(2026, 3, 14), QTime(7, 30));
    request.nextRun = QDateTime(QDate(2026, 3, 21), QTime(7, 30));
    request.period = QStringLiteral("2026-03-14 07:30:00");
    request.description = QStringLiteral("Omzet");
    request.layout = QStringLiteral("/r/Omzet.QR3");
    request.snapshot = QStringLiteral("{}");
    request.recipients = QStringLiteral("a@taxi.nl");
    request.owner = QStringLiteral("pc:1");
    return request;
}

void subscribe(const DbFixture& db, const QString& last) {
    db.sqlite(QStringLiteral(
                  "insert into Transparantie (tra_id, tra_omschrijving, tra_actief, tra_laatste_rapport, "
                  "tra_volgende_rapport, tra_dagen) values (1, 'Omzet', 1, %1, '2026-03-14 07:30:00', 7)")
                  .arg(last));
}
} // namespace

class DeliveryLedgerTest : public QObject {
    Q_OBJECT

private slots:
    // Of two copies that read the same row, one claims the period; the other finds it gone. The row as read
    // matches to the second, whether empty or written by another tool with a fraction.
    void onlyOneCopyClaimsAPeriod_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("read");
        QTest::newRow("as written") << "'2026-03-07 07:30:00'" << kLast;
        QTest::newRow("fraction") << "'2026-03-07 07:30:00.250'" << kLast;
        QTest::newRow("never run") << "NULL" << QDateTime();
    }
    void onlyOneCopyClaimsAPeriod() {
        QFETCH(QString, stored);
        QFETCH(QDateTime, read);
        for (const bool withLedger : {true, false}) {
            DbFixture db;
            subscribe(db, stored);
            Copy first(db, "pc:1"), second(db, "pc:2");
            const PeriodClaim::Result claimed = first.claim.claim(request(read), withLedger);
            QCOMPARE(claimed.outcome, PeriodClaim::Outcome::Claimed);
            QCOMPARE(second.claim.claim(request(read), withLedger).outcome,
                     PeriodClaim::Outcome::TakenElsewhere);
            QCOMPARE(
                db.sqlite(
                    "select tra_laatste_rapport || ' ' || tra_volgende_rapport || ' ' || tra_actief from "
                    "Transparantie"),
                QString("2026-03-14 07:30:00 2026-03-21 07:30:00 1"));
            QCOMPARE(db.sqlite("select count(*) from delivery_ledger"),
                     withLedger ? QString("1") : QString("0"));
            if (withLedger) {
                const LedgerEntry entry = first.ledger.entry(claimed.deliveryId);
                QCOMPARE(entry.state, QString("claimed"));
                QCOMPARE(entry.period, QString("2026-03-14 07:30:00"));
                QCOMPARE(entry.attempts, 1);
            }
        }
    }

    // A row changed since it was read (another tool, a deleted row) is not claimed.
    void aChangedRowIsNotClaimed() {
        DbFixture db;
        subscribe(db, "'2026-03-07 07:30:00'");
        Copy copy(db, "pc:1");
        db.sqlite("update Transparantie set tra_volgende_rapport = '2026-03-15 07:30:00'");
        QCOMPARE(copy.claim.claim(request(), true).outcome, PeriodClaim::Outcome::TakenElsewhere);
        db.sqlite("delete from Transparantie");
        QCOMPARE(copy.claim.claim(request(), true).outcome, PeriodClaim::Outcome::TakenElsewhere);
        QVERIFY(!copy.claim.subscriptionExists(1));
        QCOMPARE(db.sqlite("select count(*) from delivery_ledger"), QString("0"));
    }

    // Dates that do not move (no interval) cannot tell two claims apart; the ledger still holds each period
    // once, and leaves the row as it was.
    void aPeriodInTheLedgerIsNotClaimedTwice() {
        DbFixture db;
        subscribe(db, "'2026-03-07 07:30:00'");
        Copy copy(db, "pc:1");
        PeriodClaim::Request same = request();
        same.lastRun = kLast;
        same.nextRun = kNext;
        QCOMPARE(copy.claim.claim(same, true).outcome, PeriodClaim::Outcome::Claimed);
        QCOMPARE(copy.claim.claim(same, true).outcome, PeriodClaim::Outcome::AlreadyInLedger);
        QCOMPARE(db.sqlite("select count(*) from delivery_ledger"), QString("1"));
    }

    // A database that another copy holds locked claims nothing and says so.
    void aLockedDatabaseClaimsNothing() {
        DbFixture db;
        subscribe(db, "'2026-03-07 07:30:00'");
        Copy copy(db, "pc:1");
        QProcess holder;
        holder.start("sqlite3", {db.databasePath()});
        QVERIFY(holder.waitForStarted());
        holder.write("BEGIN EXCLUSIVE; SELECT 'held';\n");
        QVERIFY(holder.waitForReadyRead(10000));
        try {
            copy.connection.open();
            copy.connection.execute("PRAGMA busy_timeout = 200");
            copy.claim.claim(request(), true);
            QFAIL("a locked database claimed");
        } catch (const AppError& error) {
            QVERIFY2(error.message().contains("locked"), qPrintable(error.message()));
        }
        holder.write("ROLLBACK;\n.quit\n");
        holder.waitForFinished();
        QCOMPARE(db.sqlite("select tra_volgende_rapport from Transparantie"), QString("2026-03-14 07:30:00"));
        QCOMPARE(copy.claim.claim(request(), true).outcome, PeriodClaim::Outcome::Claimed);
    }

    // A failed delivery is taken for its next attempt by exactly one copy, once its wait is over; only the
    // copy that took it writes its outcome.
    void aRetryIsTakenByOneCopy() {
        DbFixture db;
        subscribe(db, "'2026-03-07 07:30:00'");
        Copy first(db, "pc:1"), second(db, "pc:2");
        const int id = first.claim.claim(request(), true).deliveryId;
        QVERIFY(first.ledger.startSending(id));
        first.ledger.markFailed(id, "421 bezet", 3600, "", "");
        QVERIFY(first.ledger.dueRetries().isEmpty());
        db.sqlite("update delivery_ledger set next_attempt_utc = datetime('now', '-1 second')");
        QCOMPARE(second.ledger.dueRetries(), (QList<QPair<int, int>>{{id, 1}}));
        QVERIFY(second.ledger.takeForRetry(id, 1));
        QVERIFY(!first.ledger.takeForRetry(id, 1));
        first.ledger.markSent(id, "250 OK", "<x@y>", "");
        QCOMPARE(first.ledger.entry(id).state, QString("claimed"));
        QVERIFY(second.ledger.startSending(id));
        second.ledger.markSent(id, "250 OK", "<x@y>", "");
        const LedgerEntry sent = second.ledger.entry(id);
        QCOMPARE(sent.state, QString("sent"));
        QCOMPARE(sent.attempts, 2);
        QCOMPARE(sent.serverReply, QString("250 OK"));
        QVERIFY(!sent.sentUtc.isEmpty());
        QVERIFY(second.ledger.openEntries().isEmpty());
        QCOMPARE(second.ledger.latest(5).size(), 1);
    }

    // A copy that stopped while sending leaves a delivery nobody may send again on their own: it becomes
    // unknown. One that stopped while making the report had sent nothing: it is tried again.
    void abandonedDeliveriesAreSwept() {
        DbFixture db;
        subscribe(db, "'2026-03-07 07:30:00'");
        Copy copy(db, "pc:1");
        const int sending = copy.claim.claim(request(), true).deliveryId;
        QVERIFY(copy.ledger.startSending(sending));
        db.sqlite(
            "insert into delivery_ledger (subscription_id, period, layout, snapshot, recipients, state, "
            "attempts, owner, state_since_utc, created_utc) values (2, 'p', 'l', '{}', 'r', 'claimed', 1, "
            "'pc:9', datetime('now', '-3 hours'), datetime('now', '-3 hours'))");
        QVERIFY(copy.ledger.sweepAbandoned(7200).isEmpty());
        db.sqlite("update delivery_ledger set state_since_utc = datetime('now', '-3 hours')");
        const QList<LedgerEntry> unknown = copy.ledger.sweepAbandoned(7200);
        QCOMPARE(unknown.size(), 1);
        QCOMPARE(copy.ledger.entry(sending).state, QString("unknown"));
        QCOMPARE(copy.ledger.dueRetries().size(), 1);
        QCOMPARE(copy.ledger.openEntries().size(), 2);
    }

    // A person sends again only what needs one: failed, given up or unknown; it becomes this copy's, as one
    // more attempt.
    void aResendTakesOnlyWhatNeedsAPerson_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("taken");
        for (const char* state : {"failed", "given_up", "unknown"})
            QTest::newRow(state) << state << true;
        for (const char* state : {"claimed", "sending", "sent"})
            QTest::newRow(state) << state << false;
    }
    void aResendTakesOnlyWhatNeedsAPerson() {
        QFETCH(QString, state);
        QFETCH(bool, taken);
        DbFixture db;
        Copy copy(db, "pc:1");
        db.sqlite(
            QStringLiteral("insert into delivery_ledger (subscription_id, period, layout, snapshot, "
                           "recipients, state, attempts, owner, state_since_utc, created_utc) values (1, "
                           "'2026-03-14 07:30:00', 'l', '{}', 'a@taxi.nl', '%1', 2, 'elders:7', "
                           "datetime('now'), datetime('now'))")
                .arg(state));
        QCOMPARE(copy.ledger.takeForResend(1), taken);
        const LedgerEntry entry = copy.ledger.entry(1);
        QCOMPARE(entry.state, taken ? QString("claimed") : state);
        QCOMPARE(entry.attempts, taken ? 3 : 2);
        QCOMPARE(db.sqlite("select owner from delivery_ledger"),
                 taken ? QString("pc:1") : QString("elders:7"));
    }

    // A report sent by hand gets a row of its own and moves no date: the schedule's claim of the same
    // subscription still succeeds, even in the same second.
    void aReportSentByHandLeavesTheScheduleAlone() {
        DbFixture db;
        Copy copy(db, "pc:1");
        subscribe(db, "'2026-03-07 07:30:00'");
        PeriodClaim::Request byHand = request();
        byHand.period = QStringLiteral("2026-03-14T07:30:00");
        const int id = copy.claim.recordByHand(byHand);
        QCOMPARE(db.sqlite("select tra_volgende_rapport from Transparantie"), QString("2026-03-14 07:30:00"));
        QCOMPARE(copy.claim.claim(request(), true).outcome, PeriodClaim::Outcome::Claimed);
        QCOMPARE(db.sqlite("select id || ' ' || by_hand from delivery_ledger order by id"),
                 QStringLiteral("%1 1\n%2 0").arg(id).arg(id + 1));
        DeliveryOverview overview(copy.connection);
        QCOMPARE(overview.rows({{}, 1}, 10).first().byHand, false);
        QCOMPARE(overview.rows({{}, 1}, 10).last().byHand, true);
    }

    // A ledger added before reports could be sent by hand still serves the schedule and the tab; only a
    // report sent by hand is refused.
    void aLedgerWithoutTheByHandColumnKeepsWorking() {
        DbFixture db;
        Copy copy(db, "pc:1");
        db.sqlite("alter table delivery_ledger drop column by_hand");
        subscribe(db, "'2026-03-07 07:30:00'");
        QVERIFY(!copy.ledger.marksByHand());
        QCOMPARE(copy.claim.claim(request(), true).outcome, PeriodClaim::Outcome::Claimed);
        DeliveryOverview overview(copy.connection);
        QCOMPARE(overview.rows({{"claimed"}, 0}, 10).size(), 1);
        PeriodClaim::Request byHand = request();
        byHand.period = QStringLiteral("2026-03-14T09:05:00");
        QVERIFY_THROWS_EXCEPTION(AppError, copy.claim.recordByHand(byHand));
    }

    void theTableMayBeMissing() {
        DbFixture db;
        Copy copy(db, "pc:1");
        QVERIFY(copy.ledger.exists());
        db.sqlite("drop table delivery_ledger");
        QVERIFY(!copy.ledger.exists());
        db.sqlite(
            QStringLiteral(".read '%1/sql/add-delivery-ledger-sqlite.sql'").arg(DbFixture::sourceDir()));
        db.sqlite(
            QStringLiteral(".read '%1/sql/add-delivery-ledger-sqlite.sql'").arg(DbFixture::sourceDir()));
        QVERIFY(copy.ledger.exists());
    }
};

QTEST_GUILESS_MAIN(DeliveryLedgerTest)
#include "DeliveryLedgerTest.moc"
