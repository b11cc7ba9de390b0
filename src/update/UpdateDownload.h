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

    // The name the file gets in TempDownloads/; an AppError for a name that cannot be one.
    static QString targetName(const QString& url);

private:
    void transfer(TQdrAppUpdateDownloadBox& box, QTemporaryFile& part, const QString& target);
    bool verified(const QString& path) const;
    void handOver(const QString& target);

    TQdrAppUpdateNotifyBox& m_notify;
};

} // namespace zelvan::update
