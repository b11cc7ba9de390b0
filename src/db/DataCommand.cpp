/*
 * Runs its statement text on the main connection with no parameters and its own timeout,
 * discarding the returned query.
 */
#include "db/DataCommand.h"

#include "db/MainConnection.h"

namespace zelvan::db {

DataCommand::DataCommand(MainConnection& connection, int timeoutSeconds)
    : m_connection(connection), m_timeoutSeconds(timeoutSeconds) {}

void DataCommand::execute() {
    m_connection.execute(m_commandText, {}, m_timeoutSeconds);
}

} // namespace zelvan::db
