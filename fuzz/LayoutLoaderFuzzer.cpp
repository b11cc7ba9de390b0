#include "FuzzInput.h"

#include "engine/LayoutLoader.h"

#include <QCoreApplication>

using namespace zelvan::engine;

// The loader either gives a layout or names at least one fault: never both, never neither.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "LayoutLoaderFuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    LayoutLoader loader;
    const bool loaded = loader.load(FuzzInput::asFile(data, size, QStringLiteral("layout.QR3"))).has_value();
    FuzzInput::require(loaded == loader.faults().empty());
    return 0;
}
