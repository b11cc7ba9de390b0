/*
 * Builds the INSERT for one row of TRANSACTIES as literal SQL text and runs it on a command of the
 * main connection. write fetches the user number through the stored callback on each call, so a
 * changed setting applies to the next row, and runs the statement inside the activity log's guard.
 */
#include "db/TransactionLog.h"

#include "core/ActivityLog.h"

namespace zelvan::db {

TransactionLog::TransactionLog(MainConnection& connection, core::ActivityLog& log,
                               std::function<int()> gebruikersnummer)
    : ADOCommand(connection), m_log(log), m_gebruikersnummer(std::move(gebruikersnummer)) {}

QString TransactionLog::statement(int gebruiker, int ritstaat, int rit, int wagen, int chauffeur, int code,
                                  const QString& opmerking) {
    QString quoted = opmerking;
    // Doubling each single quote keeps the remark inside its SQL string literal, so O'Brien is
    // sent as 'O''Brien'. The numbers are formatted as digits and need no quoting.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("INSERT INTO TRANSACTIES (tra_gebruiker, tra_ritstaat, tra_rit, tra_wagen, "
                          "tra_chauffeur, tra_code, tra_opmerking) VALUES  (") +
           QString::number(gebruiker) + QLatin1Char(',') + QString::number(ritstaat) + QLatin1Char(',') +
           QString::number(rit) + QLatin1Char(',') + QString::number(wagen) + QLatin1Char(',') +
           QString::number(chauffeur) + QLatin1Char(',') + QString::number(code) + QStringLiteral(",'") +
           quoted + QStringLiteral("')");
}

void TransactionLog::write(int ritstaat, int rit, int wagen, int chauffeur, int code,
                           const QString& opmerking) noexcept {
    m_log.guard([&] {
        ADOCommand.setCommandText(
            statement(m_gebruikersnummer(), ritstaat, rit, wagen, chauffeur, code, opmerking));
        ADOCommand.execute();
    });
}

} // namespace zelvan::db
