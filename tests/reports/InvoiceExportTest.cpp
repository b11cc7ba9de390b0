/*
 * Tests InvoiceExport::writePdf on a fixture SQLite database, with dialogs recorded rather than
 * shown. The report connection reads its settings through a lambda over m_edits, so a test can
 * change them between runs. One test exports the company layout, or a layout file that does not
 * exist, and checks the PDF on disk and the recorded dialogs. The other points the ODBC DSN at a
 * name that does not exist, expects one information dialog and no PDF, and then puts the settings
 * back.
 */
#include "reports/InvoiceExport.h"
#include "DbFixture.h"
#include "PdfReadBack.h"
#include "RecordingDialogs.h"
#include "ReportFiles.h"
#include "db/ReportConnection.h"
#include "engine/ReportEngine.h"

#include <QtTest>

using namespace zelvan::db;
using namespace zelvan::engine;
using namespace zelvan::reports;

class InvoiceExportTest : public QObject {
    Q_OBJECT

    DbFixture m_db;
    DatabaseSettings m_edits = m_db.settings();
    // The lambda reads m_edits at each call, so the edits made at 28 and 59 reach the connection.
    // Members initialise in declaration order, so m_edits must stay above this line and m_export
    // below its three dependencies.
    ReportConnection m_reportConnection{[this] { return m_edits; }};
    ReportEngine m_engine;
    RecordingDialogs m_dialogs;
    InvoiceExport m_export{m_reportConnection, m_engine, m_dialogs};

private slots:
    void initTestCase() {
        m_edits.database = m_db.databasePath();
        m_db.sqlite("insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam) values (1, 'Taxi Zelvan')");
        // Stored for a subscription: outside a report run they apply to no layout.
        m_db.sqlite(
            "insert into TransparantieParams (trp_tra_id, trp_param, trp_waarde) values (1, 'Bedrijf', '1')");
    }

    // The same test object runs every test function, so recorded dialogs would otherwise carry
    // over.
    void init() { m_dialogs.shown.clear(); }

    // A layout that does not load is no failure of the export: nothing is written and nothing shown.
    void writesThePdfOfALayout_data() {
        QTest::addColumn<bool>("layoutExists");
        QTest::newRow("layout") << true;
        QTest::newRow("no layout") << false;
    }
    void writesThePdfOfALayout() {
        QFETCH(bool, layoutExists);
        const QString layout =
            layoutExists ? ReportFiles::companyLayout(m_db.folder()) : m_db.folder() + "Geen.QR3";
        const QString pdf = m_db.folder() + (layoutExists ? "factuur.pdf" : "geen.pdf");

        // writePdf reports success even when the layout does not load.
        QVERIFY(m_export.writePdf(layout, pdf));

        QCOMPARE(QFile::exists(pdf), layoutExists);
        if (layoutExists)
            QVERIFY(PdfReadBack::text(pdf).contains("Geen bedrijf"));
        QVERIFY(m_dialogs.shown.isEmpty());
        // The export leaves the report connection closed afterwards.
        QVERIFY(!m_reportConnection.connected());
    }

    void anUnreachableDatabaseIsShownAndFails() {
        m_edits.odbcDsn = "BestaatNiet";
        const QString pdf = m_db.folder() + "onbereikbaar.pdf";

        QVERIFY(!m_export.writePdf(ReportFiles::companyLayout(m_db.folder()), pdf));

        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown.first().kind, QString("showInformation"));
        QVERIFY2(m_dialogs.shown.first().text.contains("[unixODBC]"),
                 qPrintable(m_dialogs.shown.first().text));
        QVERIFY(!QFile::exists(pdf));
        // m_edits outlives this test function, so the DSN edit is undone here.
        m_edits = m_db.settings();
        m_edits.database = m_db.databasePath();
    }
};

QTEST_GUILESS_MAIN(InvoiceExportTest)
#include "InvoiceExportTest.moc"
