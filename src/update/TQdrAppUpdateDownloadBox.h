#pragma once

#include "update/UpdateEnums.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zelvan::core {
class Dialogs;
}

namespace zelvan::update {

class UpdateHttpClient;

// The progress window of a download: file, speed, status, elapsed and remaining time, bytes transferred,
// and the button that cancels the transfer.
class TQdrAppUpdateDownloadBox : public QDialog {
    Q_OBJECT

public:
    TQdrAppUpdateDownloadBox(core::Dialogs& dialogs, TQdrAppUpdateFileSizeUnit unit,
                             QWidget* parent = nullptr);

    QLabel* FileLabel = nullptr;
    QLabel* SpeedLabel = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* ElapsedTimeLabel = nullptr;
    QLabel* RemainingTimeLabel = nullptr;
    QLabel* TransferLabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* CancelButton = nullptr;
    QTimer* Timer1 = nullptr;
    UpdateHttpClient* HttpCli1 = nullptr;

    // "10 MB of 10 MB (100%)" against the progress bar's maximum.
    QString transferText(qint64 received) const;
    // Starts the clock of the elapsed time and the timer of the figures.
    void startTransfer();

    void HttpCli1DocData(qint64 received);
    void Timer1Timer();
    void CancelButtonClick();
    // The speed and the times after elapsedMs of transfer with received bytes in.
    void showFigures(qint64 received, qint64 elapsedMs);

private:
    void setupUi();
    QLabel* row(int top, const QString& caption, const char* name, const QString& value);

    core::Dialogs& m_dialogs;
    TQdrAppUpdateFileSizeUnit m_unit;
    // Monotonic, so a transfer past midnight or across a clock change still shows sound figures.
    QElapsedTimer StartTime;
};

} // namespace zelvan::update
