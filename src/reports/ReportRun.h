#pragma once

#include "mail/MailSubscription.h"

#include <QString>
#include <functional>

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

struct SchedulerState;

// The report run `TransparantieRapport`: turns one due subscription into a PDF and mails it.
class ReportRun {
public:
    struct Parts {
        db::DataModel& data;
        db::ReportConnection& RapportDatabase;
        engine::ReportEngine& ReportDesignerDialog1;
        core::ActivityLog& log;
        core::Dialogs& dialogs;
        const core::Clock& clock;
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
    mail::MailSubscription loadedSubscription() const;
    void logNotMade(const QString& layoutFile, const QString& reason);

    Parts m_parts;
};

} // namespace zelvan::reports
