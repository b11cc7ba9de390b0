#pragma once

#include "update/UpdateOffer.h"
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

    // Filled by the check.
    UpdateOffer Offer;

    QPlainTextEdit* ReadmeMemo = nullptr;
    QToolButton* DownloadButton = nullptr;
    QToolButton* OpenWebPageButton = nullptr;
    QToolButton* ButtonSluiten = nullptr;
    UpdateHttpClient* HttpCli1 = nullptr;

    void DownloadButtonClick();
    void RzToolButton1Click();
    void ButtonSluitenClick();

private:
    // Keeps a second download from starting while one runs.
    void setButtonsEnabled(bool enabled);
    void setupUi();
    void connectHandlers();

    UpdateServices m_services;
};

} // namespace zelvan::update
