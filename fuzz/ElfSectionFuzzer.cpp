#include "FuzzInput.h"

#include "app/ElfSection.h"
#include "app/VersionInfoReader.h"

using namespace zelvan::app;

// The section lookup alone, then the whole version read of the program's own file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzInput::asFile(data, size, QStringLiteral("program"));
    const ElfSection section = ElfSection::find(path, VersionInfoReader::SectionName);
    if (const auto bytes = section.read())
        FuzzInput::require(quint64(bytes->size()) == section.size());
    VersionInfoReader reader;
    reader.setFileName(path);
    reader.ReadVersionInfo();
    return 0;
}
