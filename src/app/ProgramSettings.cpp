/*
 * Equality of two settings values, compared field by field over every field the struct holds.
 */
#include "app/ProgramSettings.h"

namespace zelvan::app {

bool ProgramSettings::operator==(const ProgramSettings& other) const {
    // A field left out here would let SettingsModel::update treat a change to it as no change and
    // drop it.
    return databaseServer == other.databaseServer && databaseName == other.databaseName &&
           login == other.login && password == other.password &&
           schedulingEnabled == other.schedulingEnabled && odbcDataSource == other.odbcDataSource &&
           intervalMinutes == other.intervalMinutes && userNumber == other.userNumber &&
           smsTestNumber == other.smsTestNumber && smsTestMessage == other.smsTestMessage &&
           deleteAfterSending == other.deleteAfterSending && retryWaits == other.retryWaits;
}

} // namespace zelvan::app
