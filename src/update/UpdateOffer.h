#pragma once

#include "update/UpdateEnums.h"
#include "update/UpdateManifest.h"

#include <QString>

namespace zelvan::update {

// What a check found on the update server and how to fetch it. The notification window shows it and the
// download reads it, so neither of them needs the other.
struct UpdateOffer {
    UpdateManifest manifest;
    TQdrAppUpdateFileSizeUnit fileSizeUnit = TQdrAppUpdateFileSizeUnit::Auto;
    // The digest the download must carry even where the manifest leaves it out.
    THashType hashType = THashType::None;
    // Empty: a direct connection.
    QString proxyHost;
    QString proxyPort;
    int idleTimeoutMs = 30000;
};

} // namespace zelvan::update
