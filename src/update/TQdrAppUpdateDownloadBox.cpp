/*
 * The progress dialog of an update download. The constructor builds fixed-position widgets, a
 * one-second timer and the HTTP client, which the dialog owns. docData moves the bar and the
 * transfer label, and each timer tick passes the received bytes and elapsed time to showFigures.
 * The caller has to set the bar's maximum for percentages and the remaining time, and call
 * startTransfer; until then the elapsed time counts as 0.
 */
#include "update/TQdrAppUpdateDownloadBox.h"

#include "core/Dialogs.h"
#include "update/FileSizeText.h"
#include "update/UpdateArtwork.h"
#include "update/UpdateHttpClient.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>

namespace zelvan::update {

namespace {
// Wraps at 24 hours: 90,061,000 ms (25 h 1 min 1 s) shows "01:01:01".
QString clockText(qint64 milliseconds) {
    return QTime(0, 0)
        .addMSecs(static_cast<int>(milliseconds % (24LL * 3600 * 1000)))
        .toString(QStringLiteral("hh:mm:ss"));
}
} // namespace

TQdrAppUpdateDownloadBox::TQdrAppUpdateDownloadBox(core::Dialogs& dialogs, TQdrAppUpdateFileSizeUnit unit,
                                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_dialogs(dialogs), m_unit(unit) {
    setupUi();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    HttpCli1 = new UpdateHttpClient(this);
    HttpCli1->setObjectName(QStringLiteral("HttpCli1"));
    connect(HttpCli1, &UpdateHttpClient::docData, this, &TQdrAppUpdateDownloadBox::HttpCli1DocData);
    connect(Timer1, &QTimer::timeout, this, &TQdrAppUpdateDownloadBox::Timer1Timer);
    connect(CancelButton, &QPushButton::clicked, this, &TQdrAppUpdateDownloadBox::CancelButtonClick);
}

void TQdrAppUpdateDownloadBox::setupUi() {
    setObjectName(QStringLiteral("QdrAppUpdateDownloadBox"));
    setWindowTitle(QStringLiteral("Download nieuwe versie"));
    // The fixed size, together with the fixed-size window hint, keeps the hand-placed layout
    // intact.
    setFixedSize(690, 313);
    setStyleSheet(QStringLiteral("QDialog#QdrAppUpdateDownloadBox { background: white; }"));
    UpdateArtwork::sidePicture(this, 218);
    FileLabel = row(16, QStringLiteral("Bestand:"), "FileLabel", QStringLiteral("-"));
    // The file label is narrower than the 330 pixels each row otherwise gets.
    FileLabel->setFixedSize(296, 20);
    SpeedLabel = row(39, QStringLiteral("Snelheid:"), "SpeedLabel", QStringLiteral("0 KB/sec"));
    StatusLabel = row(63, QStringLiteral("Status :"), "StatusLabel", QStringLiteral("Downloading file"));
    ElapsedTimeLabel =
        row(86, QStringLiteral("Verstreken tijd :"), "ElapsedTimeLabel", QStringLiteral("00:00:00"));
    RemainingTimeLabel =
        row(110, QStringLiteral("Resterende tijd :"), "RemainingTimeLabel", QStringLiteral("00:00:00"));
    TransferLabel = row(134, QStringLiteral("Overdracht :"), "TransferLabel", QStringLiteral("0 KB of 0 KB"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(7, 200, 460, 44);
    CancelButton = new QPushButton(QStringLiteral("AFBREKEN"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(7, 259, 460, 38);
    CancelButton->setDefault(true);
}

// Puts the caption at x 8 and a 330-by-20 value label at x 135 on the same top. Only the value
// label is named and returned.
QLabel* TQdrAppUpdateDownloadBox::row(int top, const QString& caption, const char* name,
                                      const QString& value) {
    auto* label = new QLabel(caption, this);
    label->move(8, top);
    auto* valueLabel = new QLabel(value, this);
    valueLabel->setObjectName(QLatin1String(name));
    valueLabel->setGeometry(135, top, 330, 20);
    return valueLabel;
}

QString TQdrAppUpdateDownloadBox::transferText(qint64 received) const {
    const qint64 maximum = ProgressBar1->maximum();
    // A maximum of 0 gives 0% rather than a division by zero; 5 MB received of 20 MB gives 25%.
    const qint64 percent = maximum > 0 ? received * 100 / maximum : 0;
    return FileSizeText::format(received, m_unit) + QStringLiteral(" of ") +
           FileSizeText::format(maximum, m_unit) + QStringLiteral(" (") + QString::number(percent) +
           QStringLiteral("%)");
}

void TQdrAppUpdateDownloadBox::startTransfer() {
    Timer1->start();
    StartTime.start();
}

void TQdrAppUpdateDownloadBox::HttpCli1DocData(qint64 received) {
    // The label waits for a known size, and the bar value is clamped to the maximum before the
    // cast to int.
    if (ProgressBar1->maximum() > 0)
        TransferLabel->setText(transferText(received));
    ProgressBar1->setValue(static_cast<int>(qMin<qint64>(received, ProgressBar1->maximum())));
}

void TQdrAppUpdateDownloadBox::Timer1Timer() {
    showFigures(HttpCli1->received(), StartTime.isValid() ? StartTime.elapsed() : 0);
}

void TQdrAppUpdateDownloadBox::showFigures(qint64 received, qint64 elapsedMs) {
    // 3,000,000 bytes in 2000 ms give 1,500,000 per second. Remaining time scales the elapsed time
    // by the bytes still to come: with a maximum of 10,000,000 and 2,500,000 received after 5000
    // ms, that is 7,500,000 × 5000 / 2,500,000 / 1000 = 15 s, shown as "00:00:15".
    const qint64 perSecond = elapsedMs > 0 ? received * 1000 / elapsedMs : 0;
    SpeedLabel->setText(FileSizeText::format(perSecond, m_unit) + QStringLiteral("/sec"));
    ElapsedTimeLabel->setText(clockText(elapsedMs));
    if (received > 0) {
        const qint64 remainingSeconds = (ProgressBar1->maximum() - received) * elapsedMs / received / 1000;
        // Receiving more than the maximum gives a negative estimate, which shows as zero. With
        // nothing received, the label keeps its old text.
        RemainingTimeLabel->setText(clockText(qMax<qint64>(0, remainingSeconds) * 1000));
    }
}

// Declining the question leaves the download running. After confirming, the disabled button and
// the stopped timer freeze the figures where they were.
void TQdrAppUpdateDownloadBox::CancelButtonClick() {
    if (!m_dialogs.confirm(QStringLiteral("Deze software update afbreken?")))
        return;
    HttpCli1->abort();
    CancelButton->setEnabled(false);
    Timer1->stop();
    m_dialogs.showError(QStringLiteral("De software update werd afgebroken."));
}

} // namespace zelvan::update
