#pragma once

#include <QString>

class QTemporaryFile;

namespace zelvan::update {

class TQdrAppUpdateDownloadBox;
class TQdrAppUpdateNotifyBox;

// The download of a release and its hand-over to the updater. The file arrives under a temporary name in
// TempDownloads/ and only a complete file (as long as announced, with the right digest) gets its own name
// and is handed over; every other outcome leaves nothing behind.
class UpdateDownload {
public:
    explicit UpdateDownload(TQdrAppUpdateNotifyBox& notify);
    void run();

    // The name the file gets in the folder (TempDownloads/); for an address without a usable file name an
    // AppError saying "Cannot create file" with the path, as the file system would.
    static QString targetName(const QString& url, const QString& folder);

private:
    void transfer(TQdrAppUpdateDownloadBox& box, QTemporaryFile& part, const QString& target);
    bool verified(const QString& path) const;
    void logRefusal(const QString& url, const QString& reason) const;
    void handOver(const QString& target);

    TQdrAppUpdateNotifyBox& m_notify;
};

} // namespace zelvan::update
