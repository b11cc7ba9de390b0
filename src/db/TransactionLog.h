#pragma once

#include "db/DataCommand.h"

#include <QString>
#include <functional>

namespace zelvan::core {
class ActivityLog;
}

namespace zelvan::db {

class MainConnection;

// One row in the administration's transaction table, stamped with the user number of the settings.
// Failures go to the activity log; the caller never sees them.
class TransactionLog {
public:
    TransactionLog(MainConnection& connection, core::ActivityLog& log, std::function<int()> gebruikersnummer);

    static QString statement(int gebruiker, int ritstaat, int rit, int wagen, int chauffeur, int code,
                             const QString& opmerking);

    void write(int ritstaat, int rit, int wagen, int chauffeur, int code, const QString& opmerking) noexcept;

private:
    DataCommand ADOCommand;
    core::ActivityLog& m_log;
    std::function<int()> m_gebruikersnummer;
};

} // namespace zelvan::db
