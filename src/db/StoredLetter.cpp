/*
 * Reads one covering-letter text from table email by id through a shared query. The query is
 * closed before its SQL is replaced and closed again once the text has been read.
 */
#include "db/StoredLetter.h"

#include "db/DataQuery.h"

namespace zelvan::db {

std::optional<QString> readStoredLetter(DataQuery& ADOEmail, int templateId) {
    if (templateId <= 0)
        return std::nullopt;
    ADOEmail.close();
    ADOEmail.setSql(QStringLiteral("select ema_omschrijving, ema_tekst from email where ema_id=") +
                    QString::number(templateId));
    ADOEmail.open();
    std::optional<QString> text;
    if (ADOEmail.recordCount() > 0)
        text = ADOEmail.text(QStringLiteral("ema_tekst"));
    ADOEmail.close();
    return text;
}

} // namespace zelvan::db
