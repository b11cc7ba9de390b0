/*
 * Builds a version block from the raw input and queries it: the fixed file info, two strings under
 * its first translation if it has one, and the company name under 040904B0.
 */
#include "FuzzInput.h"

#include "app/VersionBlock.h"

using namespace zelvan::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const VersionBlock block(FuzzInput::bytes(data, size));
    block.fixedFileInfo();
    if (const auto translation = block.firstTranslation()) {
        // Language and code page become four hex digits each, zero-padded: 0x409 and 1200 give
        // "040904b0".
        const QString code = QStringLiteral("%1%2")
                                 .arg(translation->language, 4, 16, QLatin1Char('0'))
                                 .arg(translation->codePage, 4, 16, QLatin1Char('0'));
        block.string(code, QStringLiteral("FileVersion"));
        block.string(code, QStringLiteral("ProductName"));
    }
    block.string(QStringLiteral("040904B0"), QStringLiteral("CompanyName"));
    return 0;
}
