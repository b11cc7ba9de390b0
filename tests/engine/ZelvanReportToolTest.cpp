/*
 * Runs the report tool as a separate process against layouts and a SQLite database written into
 * one temporary folder, then checks its exit status, its merged output and any PDF or PNG files it
 * leaves. initTestCase writes r.db and the .QR3 layouts once. Every later test uses m_dir as the
 * tool's working directory, so relative names such as "goed.QR3" and "sqlite:r.db" resolve there.
 * commands is driven row by row from commands_data. picturesShowThePdfsPages compares rendered
 * PNGs with the word boxes pdftotext finds in the PDF. checkChangesNothing runs a deleting dataset
 * through both --db and --dsn.
 */
#include "DbFixture.h"
#include "PdfReadBack.h"
#include "TestFiles.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The command-line tool as a layout author uses it: exit status, and faults as FILE:LINE:COLUMN: message.
class ZelvanReportToolTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void picturesShowThePdfsPages();
    void checkChangesNothing_data();
    void checkChangesNothing();

private:
    // Folder shared by every test of this class and deleted with the test object; files written by
    // one test, such as r.db, stay visible to the others.
    QTemporaryDir m_dir;
};

void ZelvanReportToolTest::initTestCase() {
    {
        // The handle lives in its own block so it is destroyed before removeDatabase below; Qt
        // warns when a connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tool"));
        database.setDatabaseName(m_dir.filePath(QStringLiteral("r.db")));
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE ritten (chauffeur TEXT, km REAL)")));
        // Two rows, with km 2.5 and 4. The render row in commands_data passes min 3.5, so only the
        // row with 4 passes the WHERE clause.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO ritten VALUES ('Anna', 2.5), ('Bert', 4)")));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tool"));
    // Writes UTF-8 text into m_dir. A failed QVERIFY here returns only from the lambda, so
    // initTestCase goes on to the next file.
    const auto write = [this](const QString& name, const QString& text) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    // One decimal parameter min with default 0. The SQL writes >= as &gt;= because it sits inside
    // XML, and the detail prints km with one decimal.
    write(QStringLiteral("goed.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="ritten">
    <parameter name="min" type="decimal" default="0"/>
    <sql>SELECT chauffeur, km FROM ritten WHERE km &gt;= :min</sql>
  </dataset>
  <detail height="5"><field x="0" y="0" width="80" height="5" text="{chauffeur} {km:0.0}"/></detail>
</report>
)"));
    write(QStringLiteral("kolom.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="ritten"><sql>SELECT chauffeur FROM ritten</sql></dataset>
  <detail height="5">
    <field x="0" y="0" width="80" height="5" expression="bedrag"/>
  </detail>
</report>
)"));
    // The variable name KM differs from the column km only in case, and the expected message
    // treats the two as clashing.
    write(QStringLiteral("variabele.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="ritten"><sql>SELECT chauffeur, km FROM ritten</sql></dataset>
  <variable name="KM" function="sum" expression="km"/>
</report>
)"));
    write(QStringLiteral("query.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <dataset name="weg"><sql>SELECT x FROM geen_tabel</sql></dataset>
</report>
)"));
    // One driver per page, the name large in the middle and the page count right-aligned at the foot.
    write(QStringLiteral("pagina.QR3"), QStringLiteral(R"(<report formatVersion="1">
  <page width="100" height="100" margins="10"/>
  <dataset name="ritten"><sql>SELECT chauffeur FROM ritten ORDER BY chauffeur</sql></dataset>
  <detail height="50">
    <field x="20" y="10" width="60" height="10" size="20" bold="true" expression="chauffeur"/>
  </detail>
  <pageFooter height="10">
    <field x="0" y="2" width="80" height="5" align="right" text="Pagina {PageNumber} van {PageCount}"/>
  </pageFooter>
</report>
)"));
    // <detail> is never closed before </report>, so parsing fails, and the fault is reported on
    // the third line where </report> appears.
    write(QStringLiteral("kapot.QR3"),
          QStringLiteral("<report formatVersion=\"1\">\n  <detail height=\"5\">\n</report>\n"));
}

// Exit codes, as the rows show: 0 on success, 2 for usage faults (no command, no database), and 1
// for faults in the layout, the data or the parameters.
void ZelvanReportToolTest::commands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // in the output; %1 is the folder
    QTest::addColumn<QString>("pdfText");  // a PDF out.pdf holding this text, or no PDF when empty
    const QString db = QStringLiteral("--db");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << "render LAYOUT OUT.pdf"
                          << "";
    QTest::newRow("no command") << QStringList{} << 2 << "check of render"
                                << "";
    // A render without --db or --dsn is a usage fault and must leave no PDF.
    QTest::newRow("render without database")
        << QStringList{QStringLiteral("render"), QStringLiteral("goed.QR3"), QStringLiteral("out.pdf")} << 2
        << "--db of --dsn"
        << "";
    QTest::newRow("malformed") << QStringList{QStringLiteral("check"), QStringLiteral("kapot.QR3")} << 1
                               << "kapot.QR3:3:10: "
                               << "";
    // The same layout passes when checked alone and fails in the next row; column checks need the
    // database.
    QTest::newRow("check alone") << QStringList{QStringLiteral("check"), QStringLiteral("kolom.QR3")} << 0
                                 << "in orde"
                                 << "";
    QTest::newRow("check against the database")
        << QStringList{QStringLiteral("check"), QStringLiteral("kolom.QR3"), db,
                       QStringLiteral("sqlite:r.db")}
        << 1 << "kolom.QR3:4:5: kolom \"bedrag\" komt niet voor"
        << "";
    QTest::newRow("variable named like a column")
        << QStringList{QStringLiteral("check"), QStringLiteral("variabele.QR3"), db,
                       QStringLiteral("sqlite:r.db")}
        << 1 << "variabele.QR3:3:3: <variable>: \"KM\" is ook een kolom"
        << "";
    QTest::newRow("query error")
        << QStringList{QStringLiteral("render"), QStringLiteral("query.QR3"), QStringLiteral("out.pdf"), db,
                       QStringLiteral("sqlite:r.db")}
        << 1 << "query.QR3:2:3: dataset \"weg\": de query is ongeldig: no such table: geen_tabel"
        << "";
    // The tool does not create the missing weg.db file; it reports it instead.
    QTest::newRow("missing database") << QStringList{QStringLiteral("check"), QStringLiteral("goed.QR3"), db,
                                                     QStringLiteral("sqlite:weg.db")}
                                      << 1 << "weg.db: database bestaat niet"
                                      << "";
    // The parameter name given as "MIN" still matches min, and "3,5" with a decimal comma reads as
    // 3.5. Only the km 4 row is left, printed as "4,0".
    QTest::newRow("render") << QStringList{QStringLiteral("render"),      QStringLiteral("goed.QR3"),
                                           QStringLiteral("out.pdf"),     db,
                                           QStringLiteral("sqlite:r.db"), QStringLiteral("--param"),
                                           QStringLiteral("MIN=3,5")}
                            << 0 << ""
                            << "Bert 4,0";
    QTest::newRow("parameter that does not convert")
        << QStringList{QStringLiteral("render"),      QStringLiteral("goed.QR3"),
                       QStringLiteral("out.pdf"),     db,
                       QStringLiteral("sqlite:r.db"), QStringLiteral("--param"),
                       QStringLiteral("min=veel")}
        << 1 << "Parameter \"min\" (decimal): \"veel\" is geen getal"
        << "";
    // A parameter that no dataset declares is refused rather than ignored.
    QTest::newRow("unknown parameter")
        << QStringList{QStringLiteral("render"),      QStringLiteral("goed.QR3"),
                       QStringLiteral("out.pdf"),     db,
                       QStringLiteral("sqlite:r.db"), QStringLiteral("--param"),
                       QStringLiteral("max=1")}
        << 1 << "geen dataset heeft een parameter \"max\""
        << "";
}

void ZelvanReportToolTest::commands() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    QFETCH(QString, pdfText);
    // Removes out.pdf from an earlier row so the existence check below reflects only this run.
    QFile::remove(m_dir.filePath(QStringLiteral("out.pdf")));
    QProcess tool;
    tool.setWorkingDirectory(m_dir.path());
    // Merged channels, so the expected text is found whether the tool writes it to stdout or
    // stderr.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ZELVAN_REPORT_TOOL), arguments);
    // Allows up to 60 seconds; a hanging tool fails the row instead of blocking the suite.
    QVERIFY(tool.waitForFinished(60000));
    const QString output = QString::fromUtf8(tool.readAll());
    // The tool's output is the failure message, so a wrong exit code shows what it printed.
    QVERIFY2(tool.exitCode() == exitCode, qPrintable(output));
    // An empty expected text, as in the render row, is contained in any output.
    QVERIFY2(output.contains(expected), qPrintable(output));
    // A PDF must exist exactly when the row names PDF text, so failing rows must not leave a
    // partial out.pdf.
    QCOMPARE(QFile::exists(m_dir.filePath(QStringLiteral("out.pdf"))), !pdfText.isEmpty());
    if (!pdfText.isEmpty()) {
        const QString shown = PdfReadBack::text(m_dir.filePath(QStringLiteral("out.pdf")));
        // The driver of the km 2.5 row must be absent, which proves the min filter was applied.
        QVERIFY2(shown.contains(pdfText) && !shown.contains(u"Anna"), qPrintable(shown));
    }
}

namespace {

// The box (in pixels) of the dark pixels of image within area; empty when there are none.
QRect darkPixels(const QImage& image, const QRect& area) {
    // Starts as a null QRect; uniting a null rect with a pixel's 1×1 rect gives that rect, so the
    // first dark pixel sets the box.
    QRect found;
    // Clipping the area to the image keeps pixel() inside the image even when the caller's widened
    // area runs past an edge.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                found |= QRect(x, y, 1, 1);
    // For example, dark pixels at (3,4) and (7,9) give QRect(3,4,5,6), which spans x 3..7 and y
    // 4..9.
    return found;
}

// The box (in points) of the words of a PDF page from first to last (empty: to the end of the page), as
// poppler places them.
QRectF wordsBox(const QString& pdf, int page, const QString& first, const QString& last) {
    // pdftotext -bbox writes an HTML page with one <word> element per word, limited by -f and -l
    // to the single requested page and sent to stdout by "-".
    const QString html = PdfReadBack::tool(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                      QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    // Captures xMin, yMin, xMax and yMax, then the word text. The object is static, so the pattern
    // is compiled once.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QRectF box;
    bool inside = false;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // Once the first word has been seen, inside stays true; every word before it is skipped.
        inside = inside || match.captured(5) == first;
        if (!inside)
            continue;
        box |= QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                      QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
        // Stops after the last word. When last is empty the loop runs to the end of the page,
        // which is how the footer from "Pagina" onward is measured.
        if (!last.isEmpty() && match.captured(5) == last)
            break;
    }
    return box;
}

} // namespace

// The pictures are the PDF's pages: as many, and each text where the PDF has it (at 144 dpi, two pixels
// a point), the page count included.
void ZelvanReportToolTest::picturesShowThePdfsPages() {
    QProcess tool;
    tool.setWorkingDirectory(m_dir.path());
    tool.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList common = {QStringLiteral("render"), QStringLiteral("pagina.QR3"),
                                QStringLiteral("--db"), QStringLiteral("sqlite:r.db")};
    // The first run writes pagina.pdf; the second run below renders the same layout to PNG files.
    tool.start(QStringLiteral(ZELVAN_REPORT_TOOL), common + QStringList{QStringLiteral("pagina.pdf")});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAll().constData());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("png")));
    // A stale third page is planted before the PNG run. The file list checked later must not
    // contain it, so the tool has to clear old pages from the folder.
    TestFiles::write(m_dir.filePath(QStringLiteral("png/page-0003.png")), "from an earlier, longer run");
    tool.start(QStringLiteral(ZELVAN_REPORT_TOOL),
               common + QStringList{QStringLiteral("--png"), QStringLiteral("png"), QStringLiteral("--dpi"),
                                    QStringLiteral("144")});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAll().constData());

    const QString pdf = m_dir.filePath(QStringLiteral("pagina.pdf"));
    // One driver per page: the page's 100 minus 2×10 margin minus the 10 footer leaves 70, which
    // fits only one 50-high detail.
    QCOMPARE(PdfReadBack::pageCount(pdf), 2);
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("png"))).entryList(QDir::Files),
             QStringList({QStringLiteral("page-0001.png"), QStringLiteral("page-0002.png")}));
    const QImage page(m_dir.filePath(QStringLiteral("png/page-0002.png")));
    // 100 / 25.4 × 144 = 566.9, rounded to 567 pixels.
    QCOMPARE(page.size(), QSize(567, 567)); // 100 mm at 144 dpi
    // 144 dpi over 72 points per inch gives 2 pixels per point.
    const double scale = 2;
    // Checks two boxes on page 2: the large bold name alone, and the footer line from "Pagina" to
    // the end of the page.
    for (const auto& [first, last] : {std::pair{QStringLiteral("Bert"), QStringLiteral("Bert")},
                                      std::pair{QStringLiteral("Pagina"), QString()}}) {
        const QRectF words = wordsBox(pdf, 2, first, last);
        QVERIFY2(!words.isEmpty(), qPrintable(first));
        const QRect expected = QRectF(words.topLeft() * scale, words.bottomRight() * scale).toRect();
        // Searches 10 pixels beyond the expected box on each side, so ink drawn slightly outside
        // poppler's box is still found and measured.
        const QRect dark = darkPixels(page, expected.adjusted(-10, -10, 10, 10));
        const QString where = QStringLiteral("%1: pdf %2,%3 %4x%5, png %6,%7 %8x%9")
                                  .arg(first)
                                  .arg(expected.x())
                                  .arg(expected.y())
                                  .arg(expected.width())
                                  .arg(expected.height())
                                  .arg(dark.x())
                                  .arg(dark.y())
                                  .arg(dark.width())
                                  .arg(dark.height());
        // Left and right edges may differ by up to 4 pixels. Vertically, the ink must stay inside
        // the expected box grown by 2 pixels at the top and bottom.
        QVERIFY2(qAbs(dark.left() - expected.left()) <= 4 && qAbs(dark.right() - expected.right()) <= 4 &&
                     expected.adjusted(0, -2, 0, 2).contains(dark),
                 qPrintable(where));
    }
}

void ZelvanReportToolTest::checkChangesNothing_data() {
    QTest::addColumn<QString>("driver");
    // The same kind of SQLite database, reached once through --db and once through an ODBC data
    // source given to --dsn.
    QTest::newRow("sqlite") << "--db";
    QTest::newRow("odbc with the SQLite3 driver") << "--dsn";
}

// A dataset that deletes: check reports it at its place and the table keeps its rows, through either
// driver.
void ZelvanReportToolTest::checkChangesNothing() {
    QFETCH(QString, driver);
    DbFixture fixture;
    // Three rows; the count at the end shows whether check deleted any of them.
    fixture.sqlite(QStringLiteral("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3);"));
    // The dataset's SQL deletes instead of selecting.
    TestFiles::write(m_dir.filePath(QStringLiteral("wis.QR3")), R"(<report formatVersion="1">
  <dataset name="weg"><sql>DELETE FROM t</sql></dataset>
  <detail height="5"><field x="0" y="0" width="10" height="5" expression="a"/></detail>
</report>
)");
    // --db takes "sqlite:" plus a file path; --dsn takes the data source name that DbFixture
    // supplies.
    const QString database = driver == QLatin1String("--db")
                                 ? QStringLiteral("sqlite:") + fixture.databasePath()
                                 : DbFixture::odbcDataSource();
    QProcess tool;
    tool.setWorkingDirectory(m_dir.path());
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ZELVAN_REPORT_TOOL),
               {QStringLiteral("check"), QStringLiteral("wis.QR3"), driver, database});
    QVERIFY(tool.waitForFinished(60000));
    const QString output = QString::fromUtf8(tool.readAll());
    QVERIFY2(tool.exitCode() == 1 && output.contains(u"wis.QR3:2:3: dataset \"weg\": geen query"),
             qPrintable(output));
    // The table still holds its 3 rows, so check did not keep the DELETE's effect.
    QCOMPARE(fixture.sqlite(QStringLiteral("SELECT count(*) FROM t;")).trimmed(), QStringLiteral("3"));
}

QTEST_GUILESS_MAIN(ZelvanReportToolTest)
#include "ZelvanReportToolTest.moc"
