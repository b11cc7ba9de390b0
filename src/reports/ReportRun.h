#pragma once

#include "mail/CompanySettings.h"
#include "mail/ReportMail.h"

#include <QString>

namespace zelvan::core {
class ActivityLog;
class Clock;
class Dialogs;
} // namespace zelvan::core

namespace zelvan::db {
class DataModel;
class ReportConnection;
} // namespace zelvan::db

namespace zelvan::engine {
class ReportEngine;
}

namespace zelvan::reports {

struct Subscription;

// The two stages of one report: the layout exported to a PDF on the report database, and the covering
// letter composed for it. Both work on the subscription as it was read; neither touches a window.
class ReportRun {
public:
    struct Parts {
        db::DataModel& data;
        db::ReportConnection& reportConnection;
        engine::ReportEngine& reportEngine;
        core::ActivityLog& log;
        core::Dialogs& dialogs;
        const core::Clock& clock;
        QString programFolder; // ends in "/"
    };
    enum class Made { Yes, LayoutNotLoaded, Failed };
    struct Export {
        Made made = Made::Failed;
        QString reason; // when not made
    };

    explicit ReportRun(Parts parts);

    // Writes the PDF. When it is not made, one log line names the subscription, the layout and the reason,
    // and an export error also opens an information box that nobody needs to close.
    Export exportPdf(const Subscription& subscription, const QString& pdf);
    // The covering letter with subject, sender and recipients; version is the program's
    // InternalFileVersion. A failure to read a stored letter is raised.
    mail::ReportMail compose(const Subscription& subscription, const mail::CompanySettings& company,
                             const QString& pdf, const QString& version);

    // Where the report of a subscription is written: tra_locatie_pdf, or the export folder with a name made
    // from the layout file.
    static QString pdfPath(const QString& programFolder, const QString& tra_locatie_pdf,
                           const QString& layoutFile);

private:
    void logNotMade(const Subscription& subscription, const QString& reason);

    Parts m_parts;
};

} // namespace zelvan::reports
