/*
 * Feeds the raw input to the update manifest reader under the name ZelvanVODO and discards the
 * result.
 */
#include "FuzzInput.h"

#include "update/UpdateManifest.h"

using namespace zelvan::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UpdateManifest::read(FuzzInput::bytes(data, size), QStringLiteral("ZelvanVODO"));
    return 0;
}
