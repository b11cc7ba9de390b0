#pragma once

#include <QString>

namespace zelvan::sms {

// One field of the form body.
struct TWebPostItem {
    QString Name;
    QString Value;
};

} // namespace zelvan::sms
