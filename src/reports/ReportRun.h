#pragma once

#include "mail/MailSubscription.h"

#include <QString>
#include <functional>

class ActivityLog;
class Clock;
class DataModel;
class Dialogs;
class ReportConnection;
class ReportEngine;
struct SchedulerState;

// The report run `TransparantieRapport`: turns one due subscription into a PDF and mails it.
class ReportRun {
public:
    struct Parts {
        DataModel& data;
        ReportConnection& RapportDatabase;
        ReportEngine& ReportDesignerDialog1;
        ActivityLog& log;
        Dialogs& dialogs;
        const Clock& clock;
        const SchedulerState& state;
        QString programFolder;                // ends in "/"
        std::function<QString()> version;     // the program's InternalFileVersion
        std::function<bool()> chkVerwijderen; // delete the PDF after sending
    };

    explicit ReportRun(Parts parts);

    // Exports the layout of subscription subscriptionId to its PDF and mails that PDF when this run wrote
    // it. A failed export or mail is logged and ends the run normally. Returns whether the server took the
    // mail. A subscription that no longer exists ends the run with SilentAbort; a database failure while
    // loading it is raised.
    bool TransparantieRapport(const QString& layoutFile, int subscriptionId);

    // Where the run of a subscription writes its PDF: tra_locatie_pdf, or the export folder with a name
    // made from the layout file.
    static QString pdfPath(const QString& programFolder, const QString& tra_locatie_pdf,
                           const QString& layoutFile);

private:
    void loadSubscription(int subscriptionId);
    bool exportStage(const QString& layoutFile, const QString& pdf);
    bool mailStage(const QString& pdf);
    MailSubscription loadedSubscription() const;
    void logNotMade(const QString& layoutFile, const QString& reason);

    Parts m_parts;
};
