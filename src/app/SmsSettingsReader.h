#pragma once

#include "sms/SmsSettings.h"

namespace zelvan::db {
class DataQuery;
}

namespace zelvan::app {

// The gateway settings of company 1 in table constanten; all empty without that row. A database failure
// is raised to the caller, and the query is closed again in every case.
sms::SmsSettings readSmsSettings(db::DataQuery& constants);

} // namespace zelvan::app
