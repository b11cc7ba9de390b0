#pragma once

#include <QString>

namespace zelvan::core {
class Dialogs;
}

namespace zelvan::db {
class ReportConnection;
}

namespace zelvan::engine {
class ReportEngine;
}

namespace zelvan::reports {

// Writes one layout (an invoice) as a PDF on the report database, without scheduler, mail or log.
class InvoiceExport {
public:
    InvoiceExport(db::ReportConnection& reportConnection, engine::ReportEngine& engine,
                  core::Dialogs& dialogs)
        : m_database(reportConnection), m_engine(engine), m_dialogs(dialogs) {}

    // False after a failure, whose message it shows in an information box. A layout that does not load
    // writes nothing and still counts as success.
    bool writePdf(const QString& layoutFile, const QString& pdfFile);

private:
    db::ReportConnection& m_database;
    engine::ReportEngine& m_engine;
    core::Dialogs& m_dialogs;
};

} // namespace zelvan::reports
