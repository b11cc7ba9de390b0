/*
 * Builds the fixed-size update notification dialog: a read-only readme pane, the side picture, a
 * bottom toolbar with download, web-page and close buttons, and an HTTP client owned as a Qt
 * child. Every button click runs through the log's guard rather than directly. The download button
 * starts disabled, and setButtonsEnabled only enables it while Offer carries a download address,
 * so Offer has to be filled before the buttons are re-enabled. A download runs to its end inside
 * the click handler, and then the window closes.
 */
#include "update/TQdrAppUpdateNotifyBox.h"

#include "core/ActivityLog.h"
#include "core/ShellActions.h"
#include "update/UpdateArtwork.h"
#include "update/UpdateDownload.h"
#include "update/UpdateHttpClient.h"

#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace zelvan::update {

namespace {
// Creates a text-beside-icon button of fixed width on the bar, taking the standard icon from the
// bar's style; the bar, as parent, owns the button.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& caption, QStyle::StandardPixmap icon,
                        int width) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(bar->style()->standardIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedWidth(width);
    bar->addWidget(button);
    return button;
}
} // namespace

TQdrAppUpdateNotifyBox::TQdrAppUpdateNotifyBox(const UpdateServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_services(services) {
    setupUi();
    connectHandlers();
}

void TQdrAppUpdateNotifyBox::setupUi() {
    setObjectName(QStringLiteral("QdrAppUpdateNotifyBox"));
    setWindowTitle(QStringLiteral("Er is een nieuwe versie van de software beschikbaar"));
    // The size must be set first: the side picture and the toolbar below both place themselves
    // from width() and height().
    setFixedSize(686, 312);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QDialog#QdrAppUpdateNotifyBox { background: white; }"));
    UpdateArtwork::sidePicture(this, 216);

    ReadmeMemo = new QPlainTextEdit(this);
    ReadmeMemo->setObjectName(QStringLiteral("ReadmeMemo"));
    ReadmeMemo->setGeometry(7, 7, 469, 271);
    ReadmeMemo->setFrameStyle(QFrame::NoFrame);
    ReadmeMemo->setReadOnly(true);
    ReadmeMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReadmeMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ReadmeMemo->setFocusPolicy(Qt::ClickFocus);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("RzToolbar1"));
    // Pinned to the bottom: with the 686 by 312 size this is y 283, full width, 29 high.
    bar->setGeometry(0, height() - 29, width(), 29);
    QFont barFont(QStringLiteral("Arial"));
    barFont.setPixelSize(11);
    barFont.setBold(true);
    bar->setFont(barFont);
    DownloadButton = toolButton(bar, "DownloadButton", QStringLiteral("Download en installeer de update"),
                                QStyle::SP_ArrowDown, 219);
    bar->addSeparator();
    OpenWebPageButton = toolButton(bar, "OpenWebPageButton", QStringLiteral("Extra download informatie"),
                                   QStyle::SP_FileDialogInfoView, 237);
    bar->addSeparator();
    ButtonSluiten =
        toolButton(bar, "ButtonSluiten", QStringLiteral("Sluiten"), QStyle::SP_DialogCloseButton, 197);
    DownloadButton->setEnabled(false);

    HttpCli1 = new UpdateHttpClient(this);
    HttpCli1->setObjectName(QStringLiteral("HttpCli1"));
}

void TQdrAppUpdateNotifyBox::connectHandlers() {
    // Wraps a member handler in a slot that runs it through the log's guard, so whatever that
    // guard does with a thrown error applies to every button alike.
    auto guarded = [this](void (TQdrAppUpdateNotifyBox::*handler)()) {
        return [this, handler] { m_services.log.guard([this, handler] { (this->*handler)(); }); };
    };
    connect(DownloadButton, &QToolButton::clicked, this,
            guarded(&TQdrAppUpdateNotifyBox::DownloadButtonClick));
    connect(OpenWebPageButton, &QToolButton::clicked, this,
            guarded(&TQdrAppUpdateNotifyBox::RzToolButton1Click));
    connect(ButtonSluiten, &QToolButton::clicked, this, guarded(&TQdrAppUpdateNotifyBox::ButtonSluitenClick));
}

void TQdrAppUpdateNotifyBox::DownloadButtonClick() {
    // The window stays open behind the download window, but no second download may start from it.
    setButtonsEnabled(false);
    // The guard's destructor also runs while an exception from the download unwinds, so the
    // buttons come back and the window closes on failure as well as on success.
    const auto closeWindow = qScopeGuard([this] {
        setButtonsEnabled(true);
        close();
    });
    UpdateDownload(m_services, Offer, font()).run();
}

void TQdrAppUpdateNotifyBox::RzToolButton1Click() {
    m_services.shell.openUrl(Offer.manifest.UpdatePageURL);
}

void TQdrAppUpdateNotifyBox::ButtonSluitenClick() {
    close();
}

void TQdrAppUpdateNotifyBox::setButtonsEnabled(bool enabled) {
    // Download stays off for an offer without a download address, whatever enabled says.
    DownloadButton->setEnabled(enabled && !Offer.manifest.DownloadFileURL.isEmpty());
    OpenWebPageButton->setEnabled(enabled);
    ButtonSluiten->setEnabled(enabled);
}

} // namespace zelvan::update
