/*
 * Opens the main connection once to try the current settings and closes it again. Success shows a
 * dialog, and a failure goes to the activity log.
 */
#include "app/ConnectionTest.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/Dialogs.h"
#include "db/MainConnection.h"

namespace zelvan::app {

ConnectionTest::ConnectionTest(db::MainConnection& connection, core::Dialogs& dialogs, core::ActivityLog& log)
    : m_connection(connection), m_dialogs(dialogs), m_log(log) {}

void ConnectionTest::run() {
    try {
        m_connection.open();
    } catch (const core::AppError& error) {
        // The failure path closes the connection too, so every run ends with it closed.
        m_connection.close();
        m_log.replaceAll(error.message());
        m_log.logFailure(error);
        return;
    }
    m_dialogs.information(QStringLiteral("Database koppeling"),
                          QStringLiteral("Viruv Zelvan SQL werd database met succes geopend"));
    m_connection.close();
}

} // namespace zelvan::app
