// Values shorter and longer than one piece of SQLGetData, read through the SQLite ODBC driver: whole, in
// order, and NULL as NULL.
#include "engine/OdbcRowReader.h"
#include "DbFixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace zelvan::engine;

// The QODBC connection "lang" is used only inside the inner block and removed after it, because
// QSqlDatabase::removeDatabase warns while a copy of the database is still alive.
class OdbcRowReaderTest : public QObject {
    Q_OBJECT

private slots:
    void longValuesArriveWhole() {
        // Five UTF-16 units a group, so that piece ends fall inside groups and between the halves of 😀.
        const QList<QPair<QString, QByteArray>> rows{
            {QStringLiteral("Zoë"), QByteArray("\x00\x01\xff", 3)},
            {QStringLiteral(""), QByteArray("")},
            {QStringLiteral("Zoë😀").repeated(3000), QByteArray("\x00\xab\xff", 3).repeated(7000)}};
        QStringList values;
        // Each row gets its list index as nr, so ORDER BY nr returns the rows in list order. The
        // bytes go in as an x'...' hex literal.
        for (const auto& [text, bytes] : rows)
            values << QStringLiteral("(%1, '%2', x'%3')")
                          .arg(values.size())
                          .arg(text, QString::fromLatin1(bytes.toHex()));
        DbFixture fixture;
        // Row 99, holding NULL in both columns, comes after the three listed rows.
        fixture.sqlite(QStringLiteral("CREATE TABLE lang (nr INTEGER, t TEXT, b BLOB);"
                                      "INSERT INTO lang VALUES %1, (99, NULL, NULL);")
                           .arg(values.join(u',')));
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("lang"));
            database.setDatabaseName(DbFixture::odbcDataSource());
            QVERIFY2(database.open(), qPrintable(database.lastError().text()));
            QSqlQuery query(database);
            query.setForwardOnly(true);
            QVERIFY(query.exec(QStringLiteral("SELECT t, b FROM lang ORDER BY nr")));
            for (const auto& [text, bytes] : rows) {
                QVERIFY(query.next());
                // A reader is attached for each row, after next() has moved the query onto it.
                const auto reader = OdbcRowReader::attach(query);
                QVERIFY(reader);
                // The third row holds 15 000 UTF-16 units and 21 000 bytes, far more than one
                // piece, so the pieces must be joined in order.
                QCOMPARE(reader->read(0).toString(), text);
                QCOMPARE(reader->read(1).toByteArray(), bytes);
            }
            QVERIFY(query.next());
            const auto reader = OdbcRowReader::attach(query);
            // NULL must come back as an invalid QVariant, not as an empty string or empty bytes.
            QVERIFY(!reader->read(0).isValid());
            QVERIFY(!reader->read(1).isValid());
        }
        // Removing the connection only after the block ends lets the query and the QSqlDatabase
        // copy go out of scope first.
        QSqlDatabase::removeDatabase(QStringLiteral("lang"));
    }
};

QTEST_GUILESS_MAIN(OdbcRowReaderTest)
#include "OdbcRowReaderTest.moc"
