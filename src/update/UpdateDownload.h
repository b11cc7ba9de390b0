#pragma once

#include "update/UpdateOffer.h"
#include "update/UpdateServices.h"

#include <QFont>
#include <QString>

class QTemporaryFile;

namespace zelvan::update {

class TQdrAppUpdateDownloadBox;
class UpdateHttpClient;

// The download of a release and its hand-over to the updater. The file arrives under a temporary name in
// TempDownloads/ and only a complete file (as long as announced, with the right digest) gets its own name
// and is handed over; every other outcome leaves nothing behind.
class UpdateDownload {
public:
    UpdateDownload(const UpdateServices& services, const UpdateOffer& offer, const QFont& font);
    void run();

    // The text after the address's last "/", or the whole address when it has none.
    static QString FileNameFromURL(const QString& url);
    // The size the server announces for the address in answer to a HEAD request; 0 when the request fails
    // or no length that fits a 32-bit signed number is announced.
    static qint64 GetRemoteFileSize(UpdateHttpClient& client, const QString& url);

    // The name the file gets in the folder (TempDownloads/); for an address without a usable file name an
    // AppError saying "Cannot create file" with the path, as the file system would.
    static QString targetName(const QString& url, const QString& folder);

private:
    void transfer(TQdrAppUpdateDownloadBox& box, QTemporaryFile& part, const QString& target);
    bool verified(const QString& path) const;
    void logRefusal(const QString& url, const QString& reason) const;
    void handOver(const QString& target);

    const UpdateServices& m_services;
    const UpdateOffer& m_offer;
    QFont m_font;
};

} // namespace zelvan::update
