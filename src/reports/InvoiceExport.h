#pragma once

#include <QString>

class Dialogs;
class ReportConnection;
class ReportEngine;

// Writes one layout (an invoice) as a PDF on the report database, without scheduler, mail or log.
class InvoiceExport {
public:
    InvoiceExport(ReportConnection& RapportDatabase, ReportEngine& ReportDesignerDialog1, Dialogs& dialogs)
        : m_database(RapportDatabase), m_engine(ReportDesignerDialog1), m_dialogs(dialogs) {}

    // False after a failure, whose message it shows in an information box. A layout that does not load
    // writes nothing and still counts as success.
    bool DoShowInvoiceAsPDF(const QString& layoutFile, const QString& pdfFile);

private:
    ReportConnection& m_database;
    ReportEngine& m_engine;
    Dialogs& m_dialogs;
};
