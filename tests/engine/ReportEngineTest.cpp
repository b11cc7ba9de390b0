/*
 * Tests ReportEngine end to end: each test writes an XML layout into a fresh temporary folder,
 * fills an SQLite table of rides, exports it to PDF through PdfExportFilter and reads the pages
 * back as text with PdfReadBack. init and cleanup give every test its own folder and its own
 * connection named "report", so no rows or files carry over from one test to the next. Faults
 * surface in two ways: ExportLayout returns false and fills loadFailure when a layout does not
 * load, while faults found during the run are thrown as AppError. In both cases the text must
 * begin with the layout path followed by line and column. The expected page texts use a point to
 * group thousands and a comma before decimals, and Dutch month names.
 */
#include "engine/ReportEngine.h"
#include "DbFixture.h"
#include "PdfReadBack.h"
#include "core/AppError.h"
#include "engine/ReportDataset.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::engine;

namespace {

// One row of the ritten table. The date is text in the form the table stores, year first, so that
// ORDER BY on the text column also sorts the rides by time.
struct Ride {
    QString driver;
    QString date;
    // Bound as a REAL and summed by the layout variables, so fractions such as 1.5 or 1234.25
    // reach the printed totals unchanged.
    double km;
};

// A page of 100 x 100 mm with 10 mm margins and a 10 mm page footer leaves a body of exactly 70 mm: seven
// bands of 10 mm.
const char* const groupedLayout = R"(<?xml version="1.0"?>
<report formatVersion="1" title="Ritten" size="8">
  <page width="100" height="100" margins="10"/>
  <dataset name="ritten">
    <parameter name="van" type="date" default="2000-01-01"/>
    <sql>SELECT chauffeur, rit_datum, km FROM ritten WHERE rit_datum &gt;= :van ORDER BY chauffeur, rit_datum</sql>
  </dataset>
  <variable name="aantal" function="count" reset="group:chauffeur"/>
  <variable name="groepKm" function="sum" expression="km" reset="group:chauffeur"/>
  <variable name="paginaKm" function="sum" expression="km" reset="page"/>
  <variable name="totaalKm" function="sum" expression="km"/>
  <group name="chauffeur" expression="chauffeur">
    <header height="10"><field x="0" y="0" width="80" height="5" expression="chauffeur" bold="true"/></header>
    <footer height="10"><field x="0" y="0" width="80" height="5"
        text="Totaal {chauffeur}: {aantal} ritten, {groepKm:#,##0.0} km"/></footer>
  </group>
  <detail height="10">
    <field x="0" y="0" width="30" height="5" expression="rit_datum" format="dd-MM-yyyy"/>
    <field x="40" y="0" width="20" height="5" expression="km" format="#,##0.0" align="right"/>
  </detail>
  <summary height="10"><field x="0" y="0" width="80" height="5" text="Generaal {totaalKm:#,##0.0} km"/></summary>
  %NODATA%
  <pageFooter height="10">
    <field x="0" y="2" width="50" height="5" text="Pagina {PageNumber} van {PageCount}"/>
    <field x="50" y="2" width="30" height="5" text="blad {paginaKm:0.0}"/>
  </pageFooter>
</report>
)";

} // namespace

// Each private slot is a separate QtTest case. A slot with a _data partner runs once for every row
// added there, and QFETCH picks up that row's columns.
class ReportEngineTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. It opens a new SQLite file in a new temporary folder and creates the
    // empty ritten table.
    void init();
    // Runs after every test and unregisters the "report" connection, so the next init can add it
    // again under the same name.
    void cleanup();
    void groupsAndTotalsAcrossPages();
    void wholeGroupsAndReprintedHeaders();
    void nestedGroups();
    void emptyResult_data();
    void emptyResult();
    void parameterTextsConvertOrFail_data();
    void parameterTextsConvertOrFail();
    void parametersAreGivenBeforeEachDatasetOpens();
    void layoutThatDoesNotLoad_data();
    void layoutThatDoesNotLoad();
    void faultsAreCollectedWithTheirLines();
    void valuesNeverBecomeThePageCount();
    void everyFaultNamesItsPlace_data();
    void everyFaultNamesItsPlace();
    void failedRunLeavesThePreviousPdf_data();
    void failedRunLeavesThePreviousPdf();
    void formatsStylesScriptsAndMasterDetail();
    void scriptThatRunsForeverIsStopped();
    void odbcReportConnection();
    void integersArriveWholeThroughEveryDriver_data();
    void integersArriveWholeThroughEveryDriver();
    void numberThatIsNotFiniteIsALocatedFault();

private:
    // Writes text as UTF-8 into the test's temporary folder and returns the full path. It returns
    // an empty string if the file cannot be opened.
    QString write(const QString& name, const QString& text);
    void addRides(const QList<Ride>& rides);
    // Takes the caller's engine, so a test can install a setBeforeOpenDataset callback first and
    // read loadFailure afterwards. The two-argument overload below uses a throwaway engine.
    bool exportLayout(const QString& layout, const QString& pdf, ReportEngine& engine);
    bool exportLayout(const QString& layout, const QString& pdf) {
        ReportEngine engine;
        return exportLayout(layout, pdf, engine);
    }
    // Puts the given noData band, or nothing, where %NODATA% sits between the summary and the page
    // footer of the grouped layout.
    QString grouped(const QString& noData = {}) {
        return write(QStringLiteral("grouped.QR3"),
                     QString::fromUtf8(groupedLayout).replace(QStringLiteral("%NODATA%"), noData));
    }

    // Held in a pointer so init can replace it with a new folder for each test. The old folder and
    // its files are removed when the pointer is reassigned or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A handle to the "report" connection. cleanup has to reset it before removeDatabase, because
    // Qt warns about a connection that a QSqlDatabase object still refers to.
    QSqlDatabase m_database;
};

void ReportEngineTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Every test reuses the connection name "report". That is safe only because cleanup removes
    // the name again after each test.
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("report"));
    m_database.setDatabaseName(m_dir->filePath(QStringLiteral("rapport.db")));
    QVERIFY(m_database.open());
    QSqlQuery query(m_database);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE ritten (chauffeur TEXT, rit_datum TEXT, km REAL)")));
}

void ReportEngineTest::cleanup() {
    m_database.close();
    m_database = {};
    QSqlDatabase::removeDatabase(QStringLiteral("report"));
}

QString ReportEngineTest::write(const QString& name, const QString& text) {
    QFile file(m_dir->filePath(name));
    // On failure the empty path is returned and passed on, so the export that follows fails to
    // load instead of this helper failing the test.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.toUtf8());
    return file.fileName();
}

void ReportEngineTest::addRides(const QList<Ride>& rides) {
    QSqlQuery query(m_database);
    // One prepared statement is reused for every ride. The three addBindValue calls fill the
    // positional placeholders again before each exec.
    query.prepare(QStringLiteral("INSERT INTO ritten VALUES (?, ?, ?)"));
    for (const Ride& ride : rides) {
        query.addBindValue(ride.driver);
        query.addBindValue(ride.date);
        query.addBindValue(ride.km);
        // Shows SQLite's error text when an insert fails.
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
}

bool ReportEngineTest::exportLayout(const QString& layout, const QString& pdf, ReportEngine& engine) {
    // PdfExportFilter names the target file. The result is false only when the layout does not
    // load; run faults are thrown.
    return engine.ExportLayout(layout, PdfExportFilter(pdf), m_database);
}

// Body of 7 bands per page. Anna: header + 5 rows + footer fill page 1 exactly; Bert and Cor (one row
// each) take six bands of page 2; Dirk's header would be the last band of page 2, so it moves to page 3
// with its first row.
void ReportEngineTest::groupsAndTotalsAcrossPages() {
    QList<Ride> rides;
    // Five rides of 1.5 km each give the first group "5 ritten, 7,5 km". Because that whole group
    // fills page 1, its page total is also 7,5.
    for (int day = 1; day <= 5; ++day)
        rides << Ride{QStringLiteral("Anna"), QStringLiteral("2024-01-0%1 10:00:00").arg(day), 1.5};
    rides << Ride{QStringLiteral("Bert"), QStringLiteral("2024-02-01 09:00:00"), 10};
    rides << Ride{QStringLiteral("Cor"), QStringLiteral("2024-02-02 09:00:00"), 1};
    // 1234.25 km printed with one decimal becomes 1.234,3. The grand total is 7.5 + 10 + 1 +
    // 1234.25 = 1252.75, which prints as 1.252,8.
    rides << Ride{QStringLiteral("Dirk"), QStringLiteral("2024-03-01 08:00:00"), 1234.25};
    addRides(rides);
    const QString pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    QVERIFY(exportLayout(grouped(), pdf));

    QCOMPARE(PdfReadBack::pageCount(pdf), 3);
    const QString first = PdfReadBack::pageText(pdf, 1), second = PdfReadBack::pageText(pdf, 2),
                  third = PdfReadBack::pageText(pdf, 3);
    QVERIFY2(first.contains(u"Totaal Anna: 5 ritten, 7,5 km"), qPrintable(first));
    // PageCount is known only after the last page is laid out, yet page 1 already shows the final
    // total of 3.
    QVERIFY(first.contains(u"Pagina 1 van 3"));
    QVERIFY(first.contains(u"blad 7,5"));
    QVERIFY(first.contains(u"05-01-2024"));
    QVERIFY2(second.contains(u"Totaal Bert: 1 ritten, 10,0 km"), qPrintable(second));
    QVERIFY(second.contains(u"Totaal Cor: 1 ritten, 1,0 km"));
    QVERIFY(!second.contains(u"Dirk"));
    // The paginaKm variable resets per page, so page 2 shows only 10 + 1 = 11,0.
    QVERIFY(second.contains(u"blad 11,0"));
    QVERIFY2(third.contains(u"Dirk") && third.contains(u"1.234,3"), qPrintable(third));
    QVERIFY(third.contains(u"Totaal Dirk: 1 ritten, 1.234,3 km"));
    QVERIFY(third.contains(u"Generaal 1.252,8 km"));
    QVERIFY(third.contains(u"Pagina 3 van 3"));
    // pdfinfo, the external Poppler tool, confirms that the report's title attribute becomes the
    // document's Title metadata.
    const QString info = PdfReadBack::tool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.contains(u"Title:           Ritten"));
}

// Anna's group (4 bands) leaves 3 bands on page 1: Bert's whole group (5 bands) starts page 2. Cor's
// group (11 bands) fits no page: it starts at once and its header is printed again on page 3.
void ReportEngineTest::wholeGroupsAndReprintedHeaders() {
    QList<Ride> rides;
    const auto add = [&](const QString& driver, int count) {
        for (int i = 1; i <= count; ++i)
            rides << Ride{driver, QStringLiteral("2024-01-%1 10:00:00").arg(i, 2, 10, QLatin1Char('0')), 1};
    };
    add(QStringLiteral("Anna"), 2);
    add(QStringLiteral("Bert"), 3);
    add(QStringLiteral("Cor"), 9);
    addRides(rides);
    const QString layout =
        write(QStringLiteral("heel.QR3"),
              QString::fromUtf8(groupedLayout)
                  .replace(QStringLiteral("%NODATA%"), QString())
                  .replace(QStringLiteral(R"(<group name="chauffeur" expression="chauffeur">)"),
                           QStringLiteral(R"(<group name="chauffeur" expression="chauffeur" )"
                                          R"(keepTogether="whole" reprintHeader="true">)")));
    const QString pdf = m_dir->filePath(QStringLiteral("heel.pdf"));
    QVERIFY(exportLayout(layout, pdf));
    // Worked count: page 1 holds the first group's 4 bands. Page 2 holds the second group's 5
    // bands plus the third group's header and first row. Page 3 holds the reprinted header and 6
    // rows. Page 4 holds the last 2 rows, the footer and the summary.
    QCOMPARE(PdfReadBack::pageCount(pdf), 4);
    const QString first = PdfReadBack::pageText(pdf, 1), second = PdfReadBack::pageText(pdf, 2),
                  third = PdfReadBack::pageText(pdf, 3);
    QVERIFY2(first.contains(u"Totaal Anna") && !first.contains(u"Bert"), qPrintable(first));
    QVERIFY2(second.contains(u"Totaal Bert: 3 ritten") && second.contains(u"Pagina 2 van 4") &&
                 second.contains(u"Cor"),
             qPrintable(second));
    // The reprinted header has to open page 3, and exactly 6 detail dates fill the rest of its 7
    // bands.
    QVERIFY2(third.trimmed().startsWith(u"Cor") && third.count(u"01-2024") == 6, qPrintable(third));
    QVERIFY(PdfReadBack::pageText(pdf, 4).contains(u"Totaal Cor: 9 ritten"));
}

// The same driver in two months is two inner groups: a change of the outer group ends the inner one.
void ReportEngineTest::nestedGroups() {
    // Rows come out ordered by month and then by driver, so the same driver shows up once in each
    // month.
    addRides({{QStringLiteral("Anna"), QStringLiteral("2024-01-05 10:00:00"), 1},
              {QStringLiteral("Bert"), QStringLiteral("2024-01-06 10:00:00"), 2},
              {QStringLiteral("Anna"), QStringLiteral("2024-02-01 10:00:00"), 4},
              {QStringLiteral("Anna"), QStringLiteral("2024-02-02 10:00:00"), 8}});
    const QString layout = write(QStringLiteral("genest.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="d">
    <sql>SELECT substr(rit_datum, 1, 7) AS maand, chauffeur, km FROM ritten ORDER BY maand, chauffeur</sql>
  </dataset>
  <variable name="maandKm" function="sum" expression="km" reset="group:maand"/>
  <variable name="chauffeurKm" function="sum" expression="km" reset="group:chauffeur"/>
  <variable name="gemiddeld" function="average" expression="km" reset="group:maand"/>
  <group name="maand" expression="maand">
    <header height="5"><field x="0" y="0" width="100" height="5" text="maand {maand}"/></header>
    <footer height="5"><field x="0" y="0" width="150" height="5" text="einde {maand} {maandKm:0} gem {gemiddeld:0.0}"/></footer>
  </group>
  <group name="chauffeur" expression="chauffeur">
    <footer height="5"><field x="0" y="0" width="100" height="5" text="{chauffeur} {chauffeurKm:0}"/></footer>
  </group>
</report>)"));
    const QString pdf = m_dir->filePath(QStringLiteral("genest.pdf"));
    QVERIFY(exportLayout(layout, pdf));
    // simplified collapses the line breaks between bands into single spaces. For the first month
    // the sum is 1 + 2 = 3 and the average 1,5; for the second month the sum is 4 + 8 = 12 and the
    // average 6,0.
    QCOMPARE(PdfReadBack::pageText(pdf, 1).simplified(),
             QStringLiteral("maand 2024-01 Anna 1 Bert 2 einde 2024-01 3 gem 1,5 maand 2024-02 Anna 12 einde "
                            "2024-02 12 gem 6,0"));
}

void ReportEngineTest::emptyResult_data() {
    QTest::addColumn<QString>("noData");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with a noData band")
        << QStringLiteral(
               R"(<noData height="10"><text x="0" y="0" width="80" height="5">Geen ritten</text></noData>)")
        << QStringLiteral("Geen ritten");
    // Without a noData band, nothing extra is printed. The page must still contain the summary and
    // the page footer.
    QTest::newRow("without") << QString() << QString();
}

void ReportEngineTest::emptyResult() {
    QFETCH(QString, noData);
    QFETCH(QString, expected);
    const QString pdf = m_dir->filePath(QStringLiteral("leeg.pdf"));
    // No rides are inserted, so the dataset returns no rows.
    QVERIFY(exportLayout(grouped(noData), pdf));
    QCOMPARE(PdfReadBack::pageCount(pdf), 1);
    const QString text = PdfReadBack::pageText(pdf, 1);
    // A run with no rows still produces one page: the summary prints the zero sum and the page
    // footer prints the count of 1.
    QVERIFY2(text.contains(u"Generaal 0,0 km") && text.contains(u"Pagina 1 van 1"), qPrintable(text));
    // No group ever starts, so no group footer appears.
    QVERIFY(!text.contains(u"Totaal"));
    if (!expected.isEmpty())
        QVERIFY(text.contains(expected));
}

void ReportEngineTest::parameterTextsConvertOrFail_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed"); // empty: the text does not convert
    QTest::newRow("date iso") << "date"
                              << "2024-01-31"
                              << "31-01-2024 | 1";
    QTest::newRow("date dutch") << "date"
                                << " 31-01-2024 "
                                << "31-01-2024 | 1";
    // An impossible day-month combination must be rejected, not rolled over into the next month.
    QTest::newRow("date impossible") << "date"
                                     << "31-02-2024"
                                     << "";
    QTest::newRow("date with time") << "date"
                                    << "2024-01-31 10:00"
                                    << "";
    QTest::newRow("datetime dutch") << "datetime"
                                    << "31-01-2024 08:30"
                                    << "31-01-2024 08:30 | 1";
    // The point is read as thousands grouping and the comma as the decimal mark, so the value
    // 1234.5 is bound.
    QTest::newRow("decimal comma") << "decimal"
                                   << "1.234,5"
                                   << "1234,5 | 1";
    QTest::newRow("decimal point") << "decimal"
                                   << "12.5"
                                   << "12,5 | 1";
    QTest::newRow("decimal two marks") << "decimal"
                                       << "1,2,3"
                                       << "";
    QTest::newRow("integer") << "integer"
                             << "-42"
                             << "-42 | 1";
    QTest::newRow("integer with decimals") << "integer"
                                           << "4,2"
                                           << "";
    QTest::newRow("boolean") << "boolean"
                             << "Ja"
                             << "1 | 1";
    QTest::newRow("boolean unknown") << "boolean"
                                     << "misschien"
                                     << "";
    // An empty text binds NULL. The field then prints its nullText, and the CASE in the SQL yields
    // 0.
    QTest::newRow("empty is null") << "integer"
                                   << ""
                                   << "leeg | 0";
    // Bound, never pasted: a quote cannot end the string literal of the statement.
    QTest::newRow("text with a quote") << "text"
                                       << "x' OR '1'='1"
                                       << "x' OR '1'='1 | 1";
}

void ReportEngineTest::parameterTextsConvertOrFail() {
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, printed);
    const QString layout =
        write(QStringLiteral("p.QR3"),
              QStringLiteral(R"(<report formatVersion="1">
  <dataset name="d">
    <parameter name="waarde" type="%1"/>
    <sql>SELECT :waarde AS waarde, CASE WHEN :waarde = 'x' THEN 1 WHEN :waarde IS NULL THEN 0 ELSE 1 END AS gezien</sql>
  </dataset>
  <detail height="10"><field x="0" y="0" width="150" height="5" nullText="leeg" text="{waarde:%2} | {gezien}"/></detail>
</report>)")
                  .arg(type, type == QLatin1String("date")       ? QStringLiteral("dd-MM-yyyy")
                             : type == QLatin1String("datetime") ? QStringLiteral("dd-MM-yyyy HH:mm")
                             : type == QLatin1String("decimal")  ? QStringLiteral("0.0##")
                                                                 : QString()));
    ReportEngine engine;
    engine.setBeforeOpenDataset(
        [&](ReportDataset& dataset) { dataset.setParameterText(QStringLiteral("WAARDE"), text); });
    const QString pdf = m_dir->filePath(QStringLiteral("p.pdf"));
    if (printed.isEmpty()) {
        try {
            // A conversion fault must be thrown as AppError out of the export, not reported
            // through a false return.
            exportLayout(layout, pdf, engine);
            QFAIL("a text that does not convert must stop the report");
        } catch (const AppError& error) {
            // The message must name the parameter in quotes, the rejected text and the declared
            // type, so a user can tell which input to correct.
            QVERIFY2(error.message().contains(u"\"waarde\"") && error.message().contains(text) &&
                         error.message().contains(type),
                     qPrintable(error.message()));
        }
        // A failed conversion happens before any page is written, so no PDF file may appear.
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QVERIFY(exportLayout(layout, pdf, engine));
    // Spaces are removed on both sides, so only the characters printed around the separator are
    // compared.
    QCOMPARE(PdfReadBack::pageText(pdf, 1).remove(u' ').trimmed(), printed.remove(u' '));
}

void ReportEngineTest::parametersAreGivenBeforeEachDatasetOpens() {
    addRides({{QStringLiteral("Anna"), QStringLiteral("2024-01-01 10:00:00"), 1}});
    const QString layout =
        write(QStringLiteral("drie.QR3"),
              QStringLiteral(R"(<report formatVersion="1" dataset="ritten">
  <dataset name="kop"><parameter name="x" type="integer" default="1"/><sql>SELECT :x * 10 AS kopwaarde</sql></dataset>
  <dataset name="ritten"><parameter name="x" type="integer" default="1"/><sql>SELECT chauffeur, :x AS nr FROM ritten</sql></dataset>
  <dataset name="vast"><sql>SELECT 'vast' AS woord</sql></dataset>
  <report-unknown/>
</report>)")
                  .replace(QStringLiteral("<report-unknown/>"),
                           QStringLiteral(R"(<detail height="10"><field x="0" y="0" width="150" height="5"
  text="{kop.kopwaarde} {chauffeur} {nr} {vast.woord}"/></detail>)")));
    ReportEngine engine;
    QStringList seen;
    engine.setBeforeOpenDataset([&](ReportDataset& dataset) {
        // A plus sign marks a dataset that reports named parameters when the callback sees it.
        seen << dataset.name() + (dataset.hasNamedParameters() ? QStringLiteral("+") : QString());
        if (dataset.hasNamedParameters())
            dataset.setParameterText(QStringLiteral("X"), QString::number(seen.size() + 1));
        // Any undeclared name must throw, also for vast, which has no parameters at all.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 dataset.setParameterText(QStringLiteral("onbekend"), QStringLiteral("1")));
    });
    const QString pdf = m_dir->filePath(QStringLiteral("drie.pdf"));
    try {
        QVERIFY(exportLayout(layout, pdf, engine));
    } catch (const AppError& error) {
        // Turns an unexpected AppError into a test failure that shows its message, instead of an
        // uncaught exception.
        QFAIL(qPrintable(error.message()));
    }
    // The side datasets open in declaration order, and the main dataset ritten opens after them,
    // even though it is declared second.
    QCOMPARE(seen, (QStringList{QStringLiteral("kop+"), QStringLiteral("vast"), QStringLiteral("ritten+")}));
    // 20 comes from kop with x = 2, the driver from ritten, 4 from ritten's own x, and the word
    // from vast.
    QCOMPARE(PdfReadBack::pageText(pdf, 1).trimmed(), QStringLiteral("20 Anna 4 vast"));
}

void ReportEngineTest::layoutThatDoesNotLoad_data() {
    QTest::addColumn<QString>("text"); // empty: no file at all
    QTest::addColumn<QString>("expected");
    // A missing file has no position in it, so line and column are both 0.
    QTest::newRow("missing file") << QString() << ":0:0: de layout kan niet gelezen worden";
    QTest::newRow("malformed") << "<report formatVersion=\"1\">\n  <detail height=\"5\">\n</report>\n"
                               << ":3:10: Opening and ending tag mismatch";
    QTest::newRow("unknown version") << "<report formatVersion=\"2\"/>"
                                     << ":1:1: <report>: formatVersion \"2\"";
    // Deep enough to exhaust the stack if the nodes were kept.
    QTest::newRow("nested too deep") << "<report formatVersion=\"1\">" +
                                            QString(QStringLiteral("<a>")).repeated(200000)
                                     << ":1:123: elementen liggen dieper genest dan 32 niveaus";
}

void ReportEngineTest::layoutThatDoesNotLoad() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString layout =
        text.isEmpty() ? m_dir->filePath(QStringLiteral("weg.QR3")) : write(QStringLiteral("l.QR3"), text);
    const QString pdf = m_dir->filePath(QStringLiteral("l.pdf"));
    ReportEngine engine;
    // A load fault returns false instead of throwing, and no output file may be created.
    QVERIFY(!exportLayout(layout, pdf, engine));
    QVERIFY(!QFile::exists(pdf));
    // loadFailure starts with the layout path, then ":line:column:" and the message.
    QVERIFY2(engine.loadFailure().startsWith(layout + expected), qPrintable(engine.loadFailure()));
}

void ReportEngineTest::faultsAreCollectedWithTheirLines() {
    const QString layout = write(QStringLiteral("fout.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="d">
    <sql>SELECT a FROM t WHERE b = :onbekend AND c = :van</sql>
    <parameter name="van" type="date" default="2024-13-01"/>
  </dataset>
  <detail height="5" colour="red">
    <field x="0" y="0" width="10" height="5" expression="a" format="#.#.0"/>
    <field x="0" y="0" width="10" height="5" expression="a +* 2"/>
    <ellipse x="0"/>
    <text x="zero" y="0" width="10" height="5">x</text>
  </detail>
</report>)"));
    ReportEngine engine;
    QVERIFY(!exportLayout(layout, m_dir->filePath(QStringLiteral("fout.pdf")), engine));
    // All faults are collected in one text, one per line, instead of stopping at the first.
    const QStringList lines = engine.loadFailure().split(u'\n');
    const QStringList expected = {
        QStringLiteral(":2:3: <dataset>: de SQL gebruikt :onbekend"),
        QStringLiteral(":4:5: <parameter>: default: Parameter \"van\" (date): \"2024-13-01\" is geen datum"),
        QStringLiteral(":6:3: <detail>: onbekend attribuut \"colour\""),
        QStringLiteral(":9:5: <ellipse>: onbekend element in <detail>"),
        QStringLiteral(":7:5: <field>: ongeldig getalpatroon \"#.#.0\""),
        QStringLiteral(":8:5: <field>: script \"a +* 2\" is ongeldig"),
        QStringLiteral(":10:5: <text>: x=\"zero\" is geen getal"),
    };
    // Equal counts mean no fault beyond the seven listed was reported.
    QVERIFY2(lines.size() == expected.size(), qPrintable(engine.loadFailure()));
    for (const QString& fault : expected) {
        bool found = false;
        for (const QString& line : lines)
            found = found || line.startsWith(layout + fault);
        QVERIFY2(found, qPrintable(fault + QStringLiteral("\nnot in\n") + engine.loadFailure()));
    }
}

// The page count goes between the texts around it, never into a value: a name holding the private-use
// character U+E000 prints as that name.
void ReportEngineTest::valuesNeverBecomeThePageCount() {
    // The driver name contains U+E000 between two letters.
    addRides({{QStringLiteral("A\uE000B"), QStringLiteral("2024-01-01 10:00:00"), 1}});
    const QString layout = write(QStringLiteral("e000.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="ritten"><sql>SELECT chauffeur FROM ritten</sql></dataset>
  <detail height="5">
    <field x="0" y="0" width="100" height="5" text="[{chauffeur}] van {PageCount}"/>
    <field x="0" y="0" width="100" height="5" expression="chauffeur"/>
  </detail>
</report>)"));
    const QString pdf = m_dir->filePath(QStringLiteral("e000.pdf"));
    QVERIFY(exportLayout(layout, pdf));
    const QString text = PdfReadBack::text(pdf);
    QVERIFY2(text.contains(u"] van 1") && !text.contains(u"A1B") && text.count(u'A') == 2, qPrintable(text));
}

void ReportEngineTest::everyFaultNamesItsPlace_data() {
    QTest::addColumn<QByteArray>("body");  // the layout from its third line, after the dataset
    QTest::addColumn<QString>("expected"); // after FILE:
    // Wraps the given attributes in a one-field detail band. The field element starts at column
    // 20, right after the 19 characters of the detail tag.
    const auto field = [](const char* attributes) {
        return QByteArray(R"(<detail height="5"><field x="0" y="0" width="50" height="5" )") + attributes +
               "/></detail>\n";
    };
    QTest::newRow("unknown font") << field(R"(font="Geen Letter" expression="chauffeur")")
                                  << R"(3:20: Lettertype "Geen Letter" (normaal) is niet geïnstalleerd)";
    QTest::newRow("page wider than any") << QByteArray(R"(<page width="100000" height="100"/>)")
                                         << "3:1: <page>: een pagina van 100000 x 100 mm is te groot";
    QTest::newRow("absurd element size")
        << QByteArray(R"(<detail height="5"><line x1="0" y1="0" x2="1e300" y2="0"/></detail>)")
        << "3:20: <line>: x2=\"1e300\": meer dan 5000 mm";
    QTest::newRow("PageCount in a condition")
        << QByteArray(R"(<detail height="5"><rect x="0" y="0" width="5" height="5">)"
                      R"(<when test="PageCount &gt; 1" fill="red"/></rect></detail>)")
        << "3:59: <when>: PageCount kan alleen in een veld staan, niet in een voorwaarde";
    QTest::newRow("PageCount in a script")
        << field(R"(expression="PageCount - PageNumber")")
        << "3:20: <field>: script \"PageCount - PageNumber\": PageCount kan alleen";
    QTest::newRow("PageCount in a variable")
        << QByteArray(R"(<variable name="v" function="sum" expression="PageCount"/>)")
        << "3:1: <variable>: PageCount kan alleen in een veld staan, niet in een variabele";
    QTest::newRow("unknown function")
        << field(R"x(expression="afronden(km) + Math.round(km)")x")
        << "3:20: <field>: script \"afronden(km) + Math.round(km)\": onbekende functie afronden";
    QTest::newRow("empty sql") << QByteArray(R"(<dataset name="leeg"><sql> </sql></dataset>)")
                               << "3:1: <dataset>: <sql> is leeg";
    QTest::newRow("script failing on a row")
        << field(R"(expression="chauffeur.geen.veld")") << "3:20: Script \"chauffeur.geen.veld\" mislukt";
    QTest::newRow("stretched band taller than a page")
        << QByteArray(R"x(<detail height="5"><field x="0" y="0" width="5" height="5" wrap="true" )x"
                      R"x(stretch="true" expression="'woord '.repeat(2000)"/></detail>)x")
        << "3:1: de band wordt door uitgerekte tekst";
    QTest::newRow("Latin-1 byte") << QByteArray("<!-- een regel -->\n<!-- caf\xe9 -->")
                                  << "4:9: byte 0xE9 is geen UTF-8";
}

// Whether a fault is found while the layout loads or once the report runs, it names the place in the
// file, so the author goes straight to it.
void ReportEngineTest::everyFaultNamesItsPlace() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    addRides({{QStringLiteral("Anna"), QStringLiteral("2024-01-01 10:00:00"), 2}});
    const QString layout = m_dir->filePath(QStringLiteral("plaats.QR3"));
    QFile file(layout);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<report formatVersion=\"1\">\n"
               "<dataset name=\"ritten\"><sql>SELECT chauffeur, km FROM ritten</sql></dataset>\n" +
               body + "\n</report>\n");
    file.close();
    ReportEngine engine;
    QString fault;
    try {
        // Load faults arrive through loadFailure and run faults through AppError. Either way the
        // same place check follows.
        if (!exportLayout(layout, m_dir->filePath(QStringLiteral("plaats.pdf")), engine))
            fault = engine.loadFailure();
    } catch (const AppError& error) {
        fault = error.message();
    }
    // The path, a colon and then line:column, so the place must be right, not just the message.
    QVERIFY2(fault.contains(layout + u':' + expected), qPrintable(fault));
}

// An empty sql runs the sound grouped layout, whose page count waits in a temporary file, with a file
// where the temporary folder should be; the message then names it.
void ReportEngineTest::failedRunLeavesThePreviousPdf_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("query error") << "SELECT chauffeur FROM geen_tabel"
                                 << "geen_tabel";
    QTest::newRow("missing column") << "SELECT km FROM ritten"
                                    << "kolom \"chauffeur\" komt niet voor";
    QTest::newRow("script error") << "SELECT chauffeur, 1 AS fout FROM ritten"
                                  << "bestaatNiet";
    QTest::newRow("no temporary folder") << QString() << "geen-map/";
}

void ReportEngineTest::failedRunLeavesThePreviousPdf() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    addRides({{QStringLiteral("Anna"), QStringLiteral("2024-01-01 10:00:00"), 1}});
    const QString pdf = m_dir->filePath(QStringLiteral("vorig.pdf"));
    // A first, successful run leaves a PDF whose bytes are kept for comparison.
    QVERIFY(exportLayout(grouped(), pdf));
    const QByteArray previous = [&] {
        QFile file(pdf);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!previous.isEmpty());
    const QString broken = write(
        QStringLiteral("kapot.QR3"),
        QStringLiteral(R"(<report formatVersion="1">
  <dataset name="d"><sql>%1</sql></dataset>
  <detail height="5"><field x="0" y="0" width="50" height="5" expression="chauffeur"/>%2</detail>
</report>)")
            .arg(sql,
                 sql.contains(u"fout")
                     ? QStringLiteral(
                           R"(<field x="0" y="0" width="50" height="5" expression="fout + bestaatNiet"/>)")
                     : QString()));
    // An unset variable returns a null array, which lets the guard unset it again instead of
    // leaving it set to empty.
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    // Runs at scope exit, so TMPDIR is restored even when a QVERIFY or QFAIL returns early.
    const auto restore = qScopeGuard([&] {
        if (temporaryFolder.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporaryFolder);
    });
    // Points TMPDIR at a regular file, so the temporary page-count file cannot be created in that
    // folder.
    if (sql.isEmpty())
        qputenv("TMPDIR",
                QFile::encodeName(write(QStringLiteral("geen-map"), QStringLiteral("een bestand"))));
    try {
        // The no-temporary-folder row reuses the grouped layout, which loads fine, so only the
        // temporary file can make it fail.
        exportLayout(sql.isEmpty() ? grouped() : broken, pdf);
        QFAIL("the run must fail");
    } catch (const AppError& error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The earlier PDF must be untouched byte for byte after the failed run.
    QCOMPARE(file.readAll(), previous);
    // Exactly one match means no partial or temporary output was left beside the target.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("vorig.pdf*")}, QDir::Files).size(), 1);
}

void ReportEngineTest::formatsStylesScriptsAndMasterDetail() {
    QSqlQuery query(m_database);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE facturen (fac_id INTEGER, klant TEXT, datum TEXT)")));
    QVERIFY(
        query.exec(QStringLiteral("CREATE TABLE regels (fac_id INTEGER, omschrijving TEXT, bedrag REAL)")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO facturen VALUES (1, 'Klant Één', '2024-03-05 14:07:00'), "
                                      "(2, 'Klant Twee', '2024-12-31 23:59:59')")));
    // The second invoice has one line of 0.005, which tests how a half cent is rounded in a
    // two-decimal pattern.
    QVERIFY(query.exec(
        QStringLiteral("INSERT INTO regels VALUES (1, 'Rit Schiphol', 1234.5), (1, 'Korting', -20), "
                       "(2, 'Rit Utrecht met een heel lange omschrijving die niet past', 0.005)")));
    const QString layout =
        write(QStringLiteral("factuur.QR3"), QStringLiteral(R"(<report formatVersion="1" dataset="facturen">
  <dataset name="bedrijf"><sql>SELECT 'Taxi Zelvan' AS naam</sql></dataset>
  <dataset name="facturen"><sql>SELECT fac_id, klant, datum FROM facturen ORDER BY fac_id</sql></dataset>
  <dataset name="regels" master="facturen">
    <parameter name="fac_id" type="integer" masterField="fac_id"/>
    <sql>SELECT omschrijving, bedrag FROM regels WHERE fac_id = :fac_id ORDER BY bedrag DESC</sql>
  </dataset>
  <variable name="factuurTotaal" function="sum" expression="bedrag" dataset="regels" reset="group:factuur"/>
  <variable name="hoogste" function="maximum" expression="bedrag" dataset="regels"/>
  <script>function metBtw(bedrag) { return bedrag * 1.21; }</script>
  <style name="kop" bold="true" size="12"/>
  <group name="factuur" expression="fac_id" newPage="true">
    <header height="10"><field style="kop" x="0" y="0" width="150" height="6" text="{bedrijf.naam} factuur {fac_id} {klant} {datum:d MMMM yyyy 'om' HH:mm}"/></header>
    <footer height="10"><field x="0" y="0" width="150" height="6" text="Totaal {factuurTotaal:€ #,##0.00} incl {metBtw(factuurTotaal):#,##0.00}"/></footer>
  </group>
  <subDetail dataset="regels">
    <detail height="6">
      <field x="0" y="0" width="40" height="5" expression="omschrijving" elide="true"/>
      <field x="50" y="0" width="30" height="5" expression="bedrag" format="#,##0.00" align="right">
        <when test="bedrag &lt; 0" color="red"/>
      </field>
      <field x="90" y="0" width="40" height="5" expression="bedrag &lt; 0 ? 'korting' : 'rit'"/>
    </detail>
  </subDetail>
  <summary height="8"><field x="0" y="0" width="100" height="5" text="Hoogste {hoogste:0.00}"/></summary>
</report>)"));
    const QString pdf = m_dir->filePath(QStringLiteral("factuur.pdf"));
    QVERIFY(exportLayout(layout, pdf));
    // newPage on the invoice group puts each invoice on its own page.
    QCOMPARE(PdfReadBack::pageCount(pdf), 2);
    const QString first = PdfReadBack::pageText(pdf, 1), second = PdfReadBack::pageText(pdf, 2);
    QVERIFY2(first.contains(u"Taxi Zelvan factuur 1 Klant Één 5 maart 2024 om 14:07"), qPrintable(first));
    QVERIFY(first.contains(u"Rit Schiphol") && first.contains(u"1.234,50") && first.contains(u"-20,00"));
    QVERIFY(first.contains(u"korting") && first.contains(u"rit"));
    // 1234.5 + -20 = 1214.5 is the invoice total, and the script multiplies it by 1.21, giving
    // 1.469,55.
    QVERIFY(first.contains(u"Totaal € 1.214,50 incl 1.469,55"));
    QVERIFY2(second.contains(u"factuur 2 Klant Twee 31 december 2024 om 23:59"), qPrintable(second));
    // elide cuts the long description to its field width and ends it with an ellipsis, so the tail
    // of the text never appears.
    QVERIFY(second.contains(u"Rit Utrecht met een") && second.contains(u"…") &&
            !second.contains(u"niet past"));
    // 0.005 with the pattern #,##0.00 prints as 0,01.
    QVERIFY(second.contains(u"0,01"));
    // hoogste never resets, so it is the maximum over both invoices' lines. Its pattern has no
    // grouping, so 1234,50 has no point.
    QVERIFY(second.contains(u"Hoogste 1234,50"));
}

void ReportEngineTest::scriptThatRunsForeverIsStopped() {
    addRides({{QStringLiteral("Anna"), QStringLiteral("2024-01-01 10:00:00"), 1}});
    const QString layout = write(QStringLiteral("lus.QR3"), QStringLiteral(R"x(<report formatVersion="1">
  <dataset name="d"><sql>SELECT chauffeur FROM ritten</sql></dataset>
  <script>function wacht(x) { while (true) {} return x; }</script>
  <detail height="5"><field x="0" y="0" width="50" height="5" expression="wacht(chauffeur)"/></detail>
</report>)x"));
    const QString pdf = m_dir->filePath(QStringLiteral("lus.pdf"));
    // The endless loop must be broken off and reported as an AppError instead of hanging the
    // export.
    QVERIFY_THROWS_EXCEPTION(AppError, exportLayout(layout, pdf));
    // No PDF may appear for a run that was stopped.
    QVERIFY(!QFile::exists(pdf));
}

// The report connection of the program is ODBC: the SQLite ODBC driver binds dates and numbers itself.
void ReportEngineTest::odbcReportConnection() {
    DbFixture fixture;
    // DbFixture creates the SQLite database that the ODBC data source from
    // DbFixture::odbcDataSource points to.
    fixture.sqlite(
        QStringLiteral("CREATE TABLE ritten (chauffeur TEXT, rit_datum TEXT, km REAL);"
                       "INSERT INTO ritten VALUES ('Anna', '2023-12-31 23:00:00', 1.25),"
                       "('Anna', '2024-01-02 10:00:00', 2.5), ('Bert', '2024-01-03 10:00:00', 4);"));
    // Master-detail: the detail rows are read while the master's rows are still pending.
    const QString perDriver =
        write(QStringLiteral("md.QR3"), QStringLiteral(R"(<report formatVersion="1" dataset="chauffeurs">
  <dataset name="chauffeurs"><sql>SELECT DISTINCT chauffeur FROM ritten ORDER BY chauffeur</sql></dataset>
  <dataset name="ritten" master="chauffeurs">
    <parameter name="wie" masterField="chauffeur"/>
    <sql>SELECT km FROM ritten WHERE chauffeur = :wie ORDER BY km</sql>
  </dataset>
  <detail height="5"><field x="0" y="0" width="50" height="5" expression="chauffeur"/></detail>
  <subDetail dataset="ritten">
    <detail height="5"><field x="10" y="0" width="50" height="5" text="rit {km:0.00}"/></detail>
  </subDetail>
</report>)"));
    QSqlDatabase odbc = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("odbc"));
    odbc.setDatabaseName(DbFixture::odbcDataSource());
    QVERIFY2(odbc.open(), qPrintable(odbc.lastError().text()));
    ReportEngine engine;
    // Only the grouped layout's ritten dataset declares "van". perDriver's ritten has only "wie",
    // so the call throws there and the empty catch ignores it.
    engine.setBeforeOpenDataset([](ReportDataset& dataset) {
        if (dataset.name() == QLatin1String("ritten") && dataset.hasNamedParameters())
            try {
                // The date excludes the first ride, so the first driver's group has 1 ride of 2,5
                // km and the grand total is 2.5 + 4 = 6.5.
                dataset.setParameterText(QStringLiteral("van"), QStringLiteral("01-01-2024"));
            } catch (const AppError&) {
            }
    });
    const QString pdf = m_dir->filePath(QStringLiteral("odbc.pdf")),
                  details = m_dir->filePath(QStringLiteral("md.pdf"));
    QVERIFY(engine.ExportLayout(grouped(), PdfExportFilter(pdf), odbc));
    QVERIFY(engine.ExportLayout(perDriver, PdfExportFilter(details), odbc));
    // The ODBC connection is closed and its handle cleared before removeDatabase, the same order
    // cleanup uses for "report".
    odbc.close();
    odbc = {};
    QSqlDatabase::removeDatabase(QStringLiteral("odbc"));
    const QString text = PdfReadBack::pageText(pdf, 1);
    QVERIFY2(text.contains(u"Totaal Anna: 1 ritten, 2,5 km") && text.contains(u"Generaal 6,5 km"),
             qPrintable(text));
    const QString lines = PdfReadBack::pageText(details, 1).simplified();
    // Each driver's rides are read by the detail dataset while the master query still has rows
    // left. Each group lists its rides in ascending km order.
    QCOMPARE(lines, QStringLiteral("Anna rit 1,25 rit 2,50 Bert rit 4,00"));
}

void ReportEngineTest::integersArriveWholeThroughEveryDriver_data() {
    QTest::addColumn<bool>("odbc");
    QTest::newRow("sqlite") << false;
    // The SQLite ODBC driver announces INTEGER and untyped columns as 32-bit SQL_INTEGER.
    QTest::newRow("odbc") << true;
}

void ReportEngineTest::integersArriveWholeThroughEveryDriver() {
    QFETCH(bool, odbc);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Printing every digit shows
    // the value stayed a 64-bit integer. Column b has no declared type and c is BIGINT.
    const QString sql = QStringLiteral("CREATE TABLE z (a INTEGER, b, c BIGINT, d REAL, e TEXT);"
                                       "INSERT INTO z VALUES (1000000000000, 9007199254740993, "
                                       "-9007199254740993, 0.1, 'Zoë');");
    DbFixture fixture;
    QSqlDatabase database;
    if (odbc) {
        // On the ODBC path the fixture writes the table. On the SQLite path the statements run
        // through the connection below.
        fixture.sqlite(sql);
        // Written through unixODBC, which then forgets the odbc.ini of an earlier fixture.
        fixture.addDataSource(
            QStringLiteral("ZelvanGetallen"),
            {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + fixture.databasePath()});
        database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("odbc"));
        database.setDatabaseName(QStringLiteral("ZelvanGetallen"));
    } else {
        // The SQLite row reuses the connection name "odbc", so the cleanup code below is the same
        // for both rows.
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odbc"));
        database.setDatabaseName(fixture.databasePath());
    }
    QVERIFY2(database.open(), qPrintable(database.lastError().text()));
    // The script is split on semicolons because exec runs one statement at a time. SkipEmptyParts
    // drops the empty piece after the last semicolon.
    if (!odbc)
        for (const QString& statement : sql.split(u';', Qt::SkipEmptyParts))
            QVERIFY(QSqlQuery(database).exec(statement));
    const QString layout = write(QStringLiteral("z.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="z"><sql>SELECT e, d, c, b, a, a + 1 AS f FROM z</sql></dataset>
  <detail height="5"><field x="0" y="0" width="180" height="5" text="{a:#,##0} {b} {c:#,##0} {d:0.0} {e} {f}"/></detail>
</report>)"));
    const QString pdf = m_dir->filePath(QStringLiteral("z.pdf"));
    ReportEngine engine;
    const bool exported = engine.ExportLayout(layout, PdfExportFilter(pdf), database);
    // The connection is removed before the result is checked, so a failing QVERIFY2 cannot leave
    // "odbc" registered for later tests.
    database.close();
    database = {};
    QSqlDatabase::removeDatabase(QStringLiteral("odbc"));
    QVERIFY2(exported, qPrintable(engine.loadFailure()));
    // {b} has no pattern and prints without grouping. c and a use #,##0 and are grouped, and the
    // sign of c is kept.
    QCOMPARE(
        PdfReadBack::text(pdf).simplified(),
        QStringLiteral("1.000.000.000.000 9007199254740993 -9.007.199.254.740.993 0,1 Zoë 1000000000001"));
}

// An infinite quotient is a fault at the field that shows it, never a word on the page.
void ReportEngineTest::numberThatIsNotFiniteIsALocatedFault() {
    addRides({{QStringLiteral("Anna"), QStringLiteral("2024-01-01 10:00:00"), 1}});
    const QString layout = write(QStringLiteral("deling.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="d"><sql>SELECT km FROM ritten</sql></dataset>
  <detail height="5">
    <field x="0" y="0" width="50" height="5" expression="km / 0" format="0.00"/></detail>
</report>)"));
    try {
        exportLayout(layout, m_dir->filePath(QStringLiteral("deling.pdf")));
        QFAIL("the run must fail");
    } catch (const AppError& error) {
        // Dividing by zero yields infinity in the script. The run must fail with a message placed
        // at the field's line and column instead of printing a word for infinity.
        QVERIFY2(error.message().startsWith(layout + QStringLiteral(":4:5: ")), qPrintable(error.message()));
    }
}

// Generates main with a QCoreApplication, so the tests run without a GUI application object.
QTEST_GUILESS_MAIN(ReportEngineTest)
#include "ReportEngineTest.moc"
