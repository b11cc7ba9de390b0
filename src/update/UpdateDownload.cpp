#include "update/UpdateDownload.h"

#include "core/AppError.h"
#include "core/Dialogs.h"
#include "core/ShellActions.h"
#include "update/FileDigest.h"
#include "update/TQdrAppUpdateDownloadBox.h"
#include "update/TQdrAppUpdateNotifyBox.h"
#include "update/UpdateHttpClient.h"
#include "update/UpdateWindowDriver.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelvan::update {

namespace {
core::AppError cannotCreate(const QString& path, const QString& reason) {
    return core::AppError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}
} // namespace

UpdateDownload::UpdateDownload(TQdrAppUpdateNotifyBox& notify) : m_notify(notify) {}

QString UpdateDownload::targetName(const QString& url) {
    const QString name = TQdrAppUpdateNotifyBox::FileNameFromURL(url);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        hasControlCharacter(name))
        throw core::AppError(
            QStringLiteral("Het downloadadres \"%1\" noemt geen bruikbare bestandsnaam").arg(url));
    return name;
}

void UpdateDownload::run() {
    // The window stays open behind the download window, but no second download may start from it.
    m_notify.setButtonsEnabled(false);
    const auto closeNotify = qScopeGuard([this] {
        m_notify.setButtonsEnabled(true);
        m_notify.close();
    });
    TQdrAppUpdateDownloadBox box(m_notify.services().dialogs, m_notify.FileSizeUnit);
    box.setFont(m_notify.font());
    const QString name = targetName(m_notify.DownloadFileURL);
    const QString folder = m_notify.services().programFolder + QStringLiteral("TempDownloads/");
    const QString target = folder + name;
    if (!QDir(folder).exists())
        throw cannotCreate(target, QStringLiteral("De map bestaat niet."));
    box.HttpCli1->setProxy(m_notify.HttpCli1->proxyHost(), m_notify.HttpCli1->proxyPort());
    box.HttpCli1->setIdleTimeout(m_notify.HttpCli1->idleTimeout());
    QTemporaryFile part(folder + name + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        throw cannotCreate(target, part.errorString());
    transfer(box, part, target);
}

void UpdateDownload::transfer(TQdrAppUpdateDownloadBox& box, QTemporaryFile& part, const QString& target) {
    const QString url = m_notify.DownloadFileURL;
    box.FileLabel->setText(TQdrAppUpdateNotifyBox::FileNameFromURL(url));
    box.ProgressBar1->setValue(0);
    box.StatusLabel->setText(QStringLiteral("Zoek naar bestandsinformatie"));
    const qint64 maximum = TQdrAppUpdateNotifyBox::GetRemoteFileSize(*box.HttpCli1, url);
    box.ProgressBar1->setMaximum(static_cast<int>(maximum));
    box.TransferLabel->setText(box.transferText(0));
    box.CancelButton->setEnabled(true);
    const QString proxy = box.HttpCli1->proxyHost();
    box.StatusLabel->setText(proxy.isEmpty()
                                 ? QStringLiteral("Download bestand")
                                 : QStringLiteral("Download bestand via proxy server (") + proxy +
                                       QLatin1Char(':') + box.HttpCli1->proxyPort() + QLatin1Char(')'));
    if (maximum == 0)
        return;

    box.startTransfer();
    m_notify.services().windows.show(box);
    const HttpResponse response = box.HttpCli1->get(url, part, maximum);
    bool success = !response.failed;
    if (success)
        box.TransferLabel->setText(box.transferText(part.size()));
    if (box.CancelButton->isEnabled())
        box.CancelButton->setEnabled(false);
    else
        success = false;
    box.Timer1->stop();
    box.ProgressBar1->setValue(box.ProgressBar1->maximum());
    if (!part.flush())
        success = false;
    part.close();
    // A transfer cut short without the server saying so must never reach the updater.
    success = success && part.size() == maximum && verified(part.fileName());
    if (!success)
        return;
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        throw cannotCreate(target, QString::fromLocal8Bit(std::strerror(errno)));
    part.setAutoRemove(false);
    handOver(target);
}

bool UpdateDownload::verified(const QString& path) const {
    QString expected;
    switch (m_notify.HashType) {
    case THashType::None:
        return true;
    case THashType::CRC32:
        expected = m_notify.CRC32Hash;
        break;
    case THashType::MD5:
        expected = m_notify.MD5Hash;
        break;
    case THashType::SHA1:
        expected = m_notify.SHA1Hash;
        break;
    }
    // Exact, letter case included: the manifest carries upper-case digits.
    if (FileDigest::of(path, m_notify.HashType) == expected)
        return true;
    m_notify.services().dialogs.showError(QStringLiteral("De download is beschadigd."));
    return false;
}

void UpdateDownload::handOver(const QString& target) {
    const UpdateServices& services = m_notify.services();
    services.dialogs.showInformation(QStringLiteral("Viruv Zelvan® LiveUpdate gaat nu starten"));
    services.shell.requestQuit();
    // One argument, the path between single quotes, and no shell that could read anything into it.
    services.shell.startDetached(services.programFolder + QStringLiteral("ZelvanUpdater"),
                                 {QLatin1Char('\'') + target + QLatin1Char('\'')});
}

} // namespace zelvan::update
