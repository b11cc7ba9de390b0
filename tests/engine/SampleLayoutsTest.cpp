/*
 * Builds the demo SQLite database once with the repository's make-demo-db script and opens it
 * under its own connection name. Each test then renders a shipped layout to a PDF in the temporary
 * directory and reads the text back. It compares the printed totals, page numbering and headers
 * with what SQL computes over the same tables. render returns either the PDF path or the engine's
 * load-failure text, and sql returns the first row's columns. Every test relies on initTestCase
 * having opened m_database.
 */
#include "DbFixture.h"
#include "PdfReadBack.h"
#include "engine/ReportEngine.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelvan::engine;

namespace {

// Formats with the Dutch locale's separators, a comma as decimal mark and dots between thousands,
// so SQL totals match the layouts' printed amounts; e.g. 1234.5 with 2 decimals gives "1.234,50".
QString dutch(double value, int decimals) {
    return QLocale(QLocale::Dutch, QLocale::Netherlands).toString(value, 'f', decimals);
}

} // namespace

// The layouts shipped in layouts/ against the demo database: each renders, and its totals are those SQL
// computes.
class SampleLayoutsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ridesPerDriver();
    void weeklyTurnover();
    void invoiceWithLogoAndLines();

private:
    QString render(const QString& layout, const QHash<QString, QString>& parameters = {});
    QVariantList sql(const QString& statement);

    QTemporaryDir m_dir;
    QSqlDatabase m_database;
};

void SampleLayoutsTest::initTestCase() {
    const QString database = m_dir.filePath(QStringLiteral("demo.db"));
    QProcess make;
    make.start(DbFixture::sourceDir() + QStringLiteral("/scripts/make-demo-db"), {database});
    // The script gets up to 60 seconds; a timeout or a nonzero exit fails the whole test case
    // before any layout renders.
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    // A named connection leaves Qt's default connection untouched; cleanupTestCase removes it by
    // the same name.
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("samples"));
    m_database.setDatabaseName(database);
    QVERIFY(m_database.open());
}

void SampleLayoutsTest::cleanupTestCase() {
    m_database.close();
    // The handle is released before removeDatabase, because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    m_database = {};
    QSqlDatabase::removeDatabase(QStringLiteral("samples"));
}

// Copies the parameter hash into the engine's list form, in the hash's unspecified order, and
// writes the PDF into m_dir as "<layout>.pdf", next to demo.db.
QString SampleLayoutsTest::render(const QString& layout, const QHash<QString, QString>& parameters) {
    ReportEngine engine;
    ReportEngine::ParameterValues values;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        values.append({it.key(), it.value()});
    const QString pdf = m_dir.filePath(layout + QStringLiteral(".pdf"));
    const bool loaded = engine.ExportLayout(DbFixture::sourceDir() + QStringLiteral("/layouts/") + layout,
                                            PdfExportFilter(pdf), m_database, values);
    // On failure the returned string is a message, not a path, so the following PdfReadBack checks
    // fail and QVERIFY2 shows it.
    return loaded ? pdf : engine.loadFailure();
}

// Reads only the first row; with no row or a failed statement the list is empty, and the tests'
// totals[0] indexing would then assert.
QVariantList SampleLayoutsTest::sql(const QString& statement) {
    QSqlQuery query(m_database);
    QVariantList values;
    if (query.exec(statement) && query.next())
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i);
    return values;
}

// Checks page numbering on the first and last page, grand totals for rit_bdr_id 1 on the last
// page, and one driver's subtotal, which may fall on any page.
void SampleLayoutsTest::ridesPerDriver() {
    const QString pdf = render(QStringLiteral("Ritten.QR3"));
    const int pages = PdfReadBack::pageCount(pdf);
    QVERIFY2(pages > 1, qPrintable(pdf));
    const QVariantList totals =
        sql(QStringLiteral("SELECT count(*), sum(km), sum(bedrag) FROM ritten WHERE rit_bdr_id = 1"));
    const QString first = PdfReadBack::pageText(pdf, 1), last = PdfReadBack::pageText(pdf, pages);
    QVERIFY(first.contains(QStringLiteral("Pagina 1 van %1").arg(pages)));
    QVERIFY(first.contains(u"Taxi Zelvan B.V., periode 01-01-2000 t/m 31-12-2099"));
    QVERIFY(last.contains(QStringLiteral("Pagina %1 van %1").arg(pages)));
    QVERIFY2(last.contains(QStringLiteral("Totaal generaal: %1 ritten").arg(totals[0].toInt())),
             qPrintable(last));
    // The km total is printed with one decimal and the amount with two after the euro sign.
    QVERIFY(last.contains(dutch(totals[1].toDouble(), 1)));
    QVERIFY(last.contains(QStringLiteral("€ ") + dutch(totals[2].toDouble(), 2)));
    const QVariantList noel =
        sql(QStringLiteral("SELECT count(*) FROM ritten WHERE rit_bdr_id = 1 AND chauffeur = 'Noël Bakker'"));
    QString all;
    for (int page = 1; page <= pages; ++page)
        all += PdfReadBack::pageText(pdf, page);
    QVERIFY(all.contains(QStringLiteral("Totaal Noël Bakker: %1 ritten").arg(noel[0].toInt())));
}

void SampleLayoutsTest::weeklyTurnover() {
    // The subscription's stored parameters: Dutch dates, as the demo stores them.
    const QDate today = QDate::currentDate();
    // The window runs from seven days ago through today as dd-MM-yyyy text, and the SQL below uses
    // the same local-date bounds, inclusive on both ends.
    const QString pdf =
        render(QStringLiteral("Omzet.QR3"),
               {{QStringLiteral("bedrijf"), QStringLiteral("1")},
                {QStringLiteral("VanafDatum"), today.addDays(-7).toString(QStringLiteral("dd-MM-yyyy"))},
                {QStringLiteral("TotDatum"), today.toString(QStringLiteral("dd-MM-yyyy"))}});
    // A week's rides for company 1 are expected to fit on a single page.
    QCOMPARE(PdfReadBack::pageCount(pdf), 1);
    const QVariantList totals = sql(
        QStringLiteral("SELECT count(*), sum(bedrag) FROM ritten WHERE rit_bdr_id = 1 AND date(rit_datum) "
                       "BETWEEN date('now', 'localtime', '-7 days') AND date('now', 'localtime')"));
    const QString text = PdfReadBack::pageText(pdf, 1);
    QVERIFY2(text.contains(QStringLiteral("Totaal periode: %1 ritten").arg(totals[0].toInt())),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("€ ") + dutch(totals[1].toDouble(), 2)));
    QVERIFY(text.contains(u"Totaal week"));
    QVERIFY(text.contains(QStringLiteral("periode %1 t/m %2")
                              .arg(today.addDays(-7).toString(QStringLiteral("dd-MM-yyyy")),
                                   today.toString(QStringLiteral("dd-MM-yyyy")))));
}

void SampleLayoutsTest::invoiceWithLogoAndLines() {
    // Renders invoice 2 alone; the checks below expect its customer, its number and its total on
    // one page.
    const QString pdf =
        render(QStringLiteral("Factuur.QR3"), {{QStringLiteral("Factuur"), QStringLiteral("2")}});
    QCOMPARE(PdfReadBack::pageCount(pdf), 1);
    const QString text = PdfReadBack::pageText(pdf, 1);
    QVERIFY2(text.contains(u"Isala ziekenhuis") && text.contains(u"2024-0002"), qPrintable(text));
    // The long description wraps onto a second line instead of being cut.
    QVERIFY(text.contains(u"Zittend ziekenvervoer") && text.contains(u"polikliniek"));
    QVERIFY(text.contains(u"Te betalen") && text.contains(u"€ 1.151,48"));
    QVERIFY(text.contains(u"Pagina 1 van 1"));
    // This text must be absent, which shows that only invoice 2 was rendered.
    QVERIFY(!text.contains(u"Leerlingenvervoer"));
    // pdfimages -list prints two header lines and then one line per image, so at least three
    // newlines means at least one image is embedded.
    const QString images = PdfReadBack::tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY2(images.count(u'\n') >= 3, qPrintable(images));
}

QTEST_GUILESS_MAIN(SampleLayoutsTest)
#include "SampleLayoutsTest.moc"
