#pragma once

#include "mail/CompanySettings.h"
#include "mail/ReportMail.h"

#include <QString>

class ActivityLog;
class Clock;
class DataModel;
class Dialogs;
class ReportConnection;
class ReportEngine;
struct Subscription;

// The two stages of one report: the layout exported to a PDF on the report database, and the covering
// letter composed for it. Both work on the subscription as it was read; neither touches a window.
class ReportRun {
public:
    struct Parts {
        DataModel& data;
        ReportConnection& RapportDatabase;
        ReportEngine& ReportDesignerDialog1;
        ActivityLog& log;
        Dialogs& dialogs;
        const Clock& clock;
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
    ReportMail compose(const Subscription& subscription, const CompanySettings& company, const QString& pdf,
                       const QString& version);

    // Where the report of a subscription is written: tra_locatie_pdf, or the export folder with a name made
    // from the layout file.
    static QString pdfPath(const QString& programFolder, const QString& tra_locatie_pdf,
                           const QString& layoutFile);

private:
    void logNotMade(const Subscription& subscription, const QString& reason);

    Parts m_parts;
};
