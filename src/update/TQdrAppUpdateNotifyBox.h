#pragma once

#include "update/UpdateEnums.h"
#include "update/UpdateServices.h"

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace zelvan::update {

class UpdateHttpClient;

// The window that tells the user a newer release exists, with its readme, and from which the download
// starts. It also owns the HTTP client with which the check fetches the manifest and the readme.
class TQdrAppUpdateNotifyBox : public QDialog {
    Q_OBJECT

public:
    explicit TQdrAppUpdateNotifyBox(const UpdateServices& services, QWidget* parent = nullptr);

    // The manifest values, filled by the check.
    QString DownloadFileURL;
    QString ReadmeFileURL;
    QString UpdatePageURL;
    QString Version;
    QString SQLVersion;
    QString CRC32Hash;
    QString MD5Hash;
    QString SHA1Hash;
    TQdrAppUpdateFileSizeUnit FileSizeUnit = TQdrAppUpdateFileSizeUnit::Auto;
    THashType HashType = THashType::None;

    QPlainTextEdit* ReadmeMemo = nullptr;
    QToolButton* DownloadButton = nullptr;
    QToolButton* OpenWebPageButton = nullptr;
    QToolButton* ButtonSluiten = nullptr;
    UpdateHttpClient* HttpCli1 = nullptr;

    QString FormatFileSize(qint64 size) const;
    // The text after the address's last "/", or the whole address when it has none.
    static QString FileNameFromURL(const QString& url);
    // The size the server announces for the address in answer to a HEAD request; 0 when the request fails
    // or no length that fits a 32-bit signed number is announced.
    static qint64 GetRemoteFileSize(UpdateHttpClient& client, const QString& url);

    void DownloadButtonClick();
    void RzToolButton1Click();
    void ButtonSluitenClick();
    // Keeps a second download from starting while one runs.
    void setButtonsEnabled(bool enabled);

    const UpdateServices& services() const { return m_services; }

private:
    void setupUi();
    void connectHandlers();

    UpdateServices m_services;
};

} // namespace zelvan::update
