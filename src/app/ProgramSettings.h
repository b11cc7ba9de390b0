#pragma once

#include "db/DatabaseSettings.h"
#include "reports/RetryWaits.h"

#include <QString>

namespace zelvan::app {

// The user's settings as one value: what the settings tab shows and the settings file keeps. A copy is
// what a piece of work reads, so nothing below the window reaches into a control.
struct ProgramSettings {
    static constexpr int kMinimumInterval = 1;
    static constexpr int kMaximumInterval = 60;
    static constexpr int kMinimumUserNumber = 0;
    static constexpr int kMaximumUserNumber = 999;

    QString databaseServer;
    QString databaseName;
    QString login;
    QString password;
    bool schedulingEnabled = false;
    QString odbcDataSource;
    int intervalMinutes = 15; // between two scheduling ticks
    int userNumber = 1;       // written with every transaction row
    QString smsTestNumber = QStringLiteral("+316");
    QString smsTestMessage = QStringLiteral("ZELVAN TESTBERICHT");
    bool deleteAfterSending = false; // the report's PDF, once mailed
    // The waits between the attempts at a report that could not be sent, as the settings file has them;
    // the work that reads them says when they are not a list.
    QString retryWaits = reports::RetryWaits::standardText();

    // Both connections are rebuilt from these at every connect.
    db::DatabaseSettings database() const {
        return {databaseServer, databaseName, login, password, odbcDataSource};
    }

    bool operator==(const ProgramSettings& other) const;
    bool operator!=(const ProgramSettings& other) const { return !(*this == other); }
};

} // namespace zelvan::app
