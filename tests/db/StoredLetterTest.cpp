/*
 * Checks readStoredLetter against rows put into the email table through SQLite. For an existing id
 * it must return the stored text, for a row with empty text an empty string, and for an id with no
 * row, including 0 and negative ids, no value at all. It reads through the ADOEmail member of a
 * DataModel built on a MainConnection, and the query must be inactive afterwards. A dropped table
 * must reach the caller as AppError.
 */
#include "db/StoredLetter.h"
#include "DbFixture.h"
#include "core/AppError.h"
#include "db/DataModel.h"
#include "db/MainConnection.h"

#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::db;

// Lets std::optional<QString> travel through QTest's data columns.
Q_DECLARE_METATYPE(std::optional<QString>)

class StoredLetterTest : public QObject {
    Q_OBJECT

private slots:
    void choosesTheLetterSource_data() {
        QTest::addColumn<int>("templateId");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("stored letter")
            << 3 << std::optional<QString>("<p>Beste lezer,</p>\r\n<p>Tot ziens</p>");
        QTest::newRow("empty stored text") << 4 << std::optional<QString>("");
        QTest::newRow("id without a row") << 99 << std::optional<QString>();
        QTest::newRow("id 0") << 0 << std::optional<QString>();
        QTest::newRow("negative id") << -3 << std::optional<QString>();
    }

    void choosesTheLetterSource() {
        QFETCH(int, templateId);
        QFETCH(std::optional<QString>, expected);
        DbFixture database;
        // char(13, 10) puts a CR LF pair between the two paragraphs, so the expected text must
        // keep the line break.
        database.sqlite(
            QStringLiteral("insert into email (ema_id, ema_omschrijving, ema_tekst) values "
                           "(3, 'Maand', '<p>Beste lezer,</p>' || char(13, 10) || '<p>Tot ziens</p>'), "
                           "(4, 'Leeg', '')"));
        MainConnection connection([&] { return database.settings(); }, database.folder());
        DataModel data(connection);
        QCOMPARE(readStoredLetter(data.ADOEmail, templateId), expected);
        QVERIFY(!data.ADOEmail.active());
    }

    void aDatabaseFailureReachesTheCaller() {
        DbFixture database;
        // With the table dropped, every read of email fails, whatever the id.
        database.sqlite(QStringLiteral("drop table email"));
        MainConnection connection([&] { return database.settings(); }, database.folder());
        DataModel data(connection);
        QVERIFY_THROWS_EXCEPTION(AppError, readStoredLetter(data.ADOEmail, 1));
    }
};

QTEST_GUILESS_MAIN(StoredLetterTest)
#include "StoredLetterTest.moc"
