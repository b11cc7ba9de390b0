/*
 * Reads the SMS gateway settings from the single constants row with con_bdr_id 1, through a query
 * the caller owns, turning two integer columns into a form choice and a flag.
 */
#include "app/SmsSettingsReader.h"

#include "db/DataQuery.h"

#include <QScopeGuard>

namespace zelvan::app {

sms::SmsSettings readSmsSettings(db::DataQuery& constants) {
    // The guard closes the query on every way out, including an exception from open.
    const auto closeQuery = qScopeGuard([&constants] { constants.close(); });
    constants.close();
    constants.setSql(QStringLiteral("select * from constanten where con_bdr_id=1"));
    constants.open();
    sms::SmsSettings settings;
    // Only 0 gives Post; any other value, such as 1 or 2, gives Get.
    settings.form =
        constants.integer(QStringLiteral("con_sms_gateway")) == 0 ? sms::SmsForm::Post : sms::SmsForm::Get;
    settings.server = constants.text(QStringLiteral("con_sms_server"));
    settings.action = constants.text(QStringLiteral("con_sms_actie"));
    settings.userName = constants.text(QStringLiteral("con_sms_inlognaam"));
    settings.password = constants.text(QStringLiteral("con_sms_wachtwoord"));
    settings.sender = constants.text(QStringLiteral("con_sms_afzender"));
    settings.cutTo160 = constants.integer(QStringLiteral("con_sms_160_tekens")) != 0;
    return settings;
}

} // namespace zelvan::app
