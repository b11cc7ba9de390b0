#pragma once

#include <QByteArray>
#include <QString>

namespace zelvan::update {

// The entries of the update manifest ("Updates.txt") that belong to one program: a file in INI syntax
// whose section and key names match without regard to letter case. A missing key reads as empty.
struct UpdateManifest {
    QString DownloadFileURL;
    QString ReadmeFileURL;
    QString UpdatePageURL;
    QString Version;
    QString SQLVersion;
    QString CRC32Hash;
    QString MD5Hash;
    QString SHA1Hash;

    static UpdateManifest read(const QByteArray& text, const QString& section);
};

} // namespace zelvan::update
