/*
 * Parses the manifest text from memory as INI and reads the eight entries of one section, each
 * empty when its key is absent.
 */
#include "update/UpdateManifest.h"

#include <INIReader.h>

namespace zelvan::update {

UpdateManifest UpdateManifest::read(const QByteArray& text, const QString& section) {
    const INIReader reader(text.constData(), static_cast<size_t>(text.size()));
    const std::string name = section.toStdString();
    auto value = [&](const char* key) {
        return QString::fromStdString(reader.Get(name, key, std::string()));
    };
    // Aggregate initialization: the values must stay in the order of the struct's fields.
    return {value("DownloadFileURL"), value("ReadmeFileURL"), value("UpdatePageURL"), value("Version"),
            value("SQLVersion"),      value("CRC32Hash"),     value("MD5Hash"),       value("SHA1Hash")};
}

} // namespace zelvan::update
