#pragma once

namespace zelvan::core {
class ActivityLog;
class Dialogs;
} // namespace zelvan::core

namespace zelvan::db {
class MainConnection;
}

namespace zelvan::app {

// The "TEST" button of the settings tab: opens the main connection with the current edits and closes
// it again, so that the next query connects with those edits.
class ConnectionTest {
public:
    ConnectionTest(db::MainConnection& connection, core::Dialogs& dialogs, core::ActivityLog& log);

    // Success: the "Database koppeling" box. Failure: the log holds the message and the time-stamped
    // line above it, no box. The connection is closed afterwards in both cases.
    void run();

private:
    db::MainConnection& m_connection;
    core::Dialogs& m_dialogs;
    core::ActivityLog& m_log;
};

} // namespace zelvan::app
