#include "update/TQdrAppUpdateNotifyBox.h"

#include "core/ActivityLog.h"
#include "core/ShellActions.h"
#include "update/FileSizeText.h"
#include "update/UpdateArtwork.h"
#include "update/UpdateDownload.h"
#include "update/UpdateHttpClient.h"

#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace zelvan::update {

namespace {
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
    auto guarded = [this](void (TQdrAppUpdateNotifyBox::*handler)()) {
        return [this, handler] { m_services.log.guard([this, handler] { (this->*handler)(); }); };
    };
    connect(DownloadButton, &QToolButton::clicked, this,
            guarded(&TQdrAppUpdateNotifyBox::DownloadButtonClick));
    connect(OpenWebPageButton, &QToolButton::clicked, this,
            guarded(&TQdrAppUpdateNotifyBox::RzToolButton1Click));
    connect(ButtonSluiten, &QToolButton::clicked, this, guarded(&TQdrAppUpdateNotifyBox::ButtonSluitenClick));
}

QString TQdrAppUpdateNotifyBox::FormatFileSize(qint64 size) const {
    return FileSizeText::format(size, FileSizeUnit);
}

QString TQdrAppUpdateNotifyBox::FileNameFromURL(const QString& url) {
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

qint64 TQdrAppUpdateNotifyBox::GetRemoteFileSize(UpdateHttpClient& client, const QString& url) {
    const HttpResponse response = client.head(url);
    if (response.failed)
        return 0;
    for (const auto& [name, value] : response.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int size = value.trimmed().toInt(&ok);
        return ok && size > 0 ? size : 0;
    }
    return 0;
}

void TQdrAppUpdateNotifyBox::DownloadButtonClick() {
    UpdateDownload(*this).run();
}

void TQdrAppUpdateNotifyBox::RzToolButton1Click() {
    m_services.shell.openUrl(UpdatePageURL);
}

void TQdrAppUpdateNotifyBox::ButtonSluitenClick() {
    close();
}

void TQdrAppUpdateNotifyBox::setButtonsEnabled(bool enabled) {
    DownloadButton->setEnabled(enabled && !DownloadFileURL.isEmpty());
    OpenWebPageButton->setEnabled(enabled);
    ButtonSluiten->setEnabled(enabled);
}

} // namespace zelvan::update
