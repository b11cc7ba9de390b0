/*
 * Downloads the offered release file and hands it to the updater. run() checks the target name and
 * folder, configures the download window's HTTP client and opens a randomly named part file beside
 * the target. transfer() asks for the size, streams the body into that file with the size as
 * limit, and accepts it only complete and with matching digests; refusals are logged.
 */
#include "update/UpdateDownload.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/Dialogs.h"
#include "core/ShellActions.h"
#include "update/DiskErrorText.h"
#include "update/FileDigest.h"
#include "update/TQdrAppUpdateDownloadBox.h"
#include "update/UpdateHttpClient.h"
#include "update/UpdateWindowDriver.h"
#include "update/UpdaterLaunch.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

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

UpdateDownload::UpdateDownload(const UpdateServices& services, const UpdateOffer& offer, const QFont& font)
    : m_services(services), m_offer(offer), m_font(font) {}

QString UpdateDownload::FileNameFromURL(const QString& url) {
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

qint64 UpdateDownload::GetRemoteFileSize(UpdateHttpClient& client, const QString& url) {
    const HttpResponse response = client.head(url);
    if (response.failed)
        return 0;
    // The first Content-Length header, matched regardless of letter case, decides: "1024" gives
    // 1024, while "abc", "-5" or "0" give 0.
    for (const auto& [name, value] : response.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int size = value.trimmed().toInt(&ok);
        return ok && size > 0 ? size : 0;
    }
    return 0;
}

QString UpdateDownload::targetName(const QString& url, const QString& folder) {
    const QString name = FileNameFromURL(url);
    if (name.isEmpty())
        throw cannotCreate(folder, QStringLiteral("Het downloadadres eindigt zonder bestandsnaam."));
    // "." and ".." would name a folder rather than a file in TempDownloads/, and names with
    // control characters are refused outright.
    if (name == QLatin1String(".") || name == QLatin1String("..") || hasControlCharacter(name))
        throw cannotCreate(folder + name, QStringLiteral("Dit is geen bruikbare bestandsnaam."));
    return name;
}

void UpdateDownload::run() {
    TQdrAppUpdateDownloadBox box(m_services.dialogs, m_offer.fileSizeUnit);
    box.setFont(m_font);
    const QString folder = m_services.programFolder + QStringLiteral("TempDownloads/");
    const QString target = folder + targetName(m_offer.manifest.DownloadFileURL, folder);
    if (!QDir(folder).exists())
        throw cannotCreate(target, QStringLiteral("De map bestaat niet."));
    box.HttpCli1->setProxy(m_offer.proxyHost, m_offer.proxyPort);
    box.HttpCli1->setIdleTimeout(m_offer.idleTimeoutMs);
    // QTemporaryFile replaces XXXXXX with random characters, so parts never collide, and removes
    // the file when it goes out of scope unless told otherwise; every early return leaves nothing
    // behind.
    QTemporaryFile part(target + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        throw cannotCreate(target, part.errorString());
    transfer(box, part, target);
}

void UpdateDownload::transfer(TQdrAppUpdateDownloadBox& box, QTemporaryFile& part, const QString& target) {
    const QString url = m_offer.manifest.DownloadFileURL;
    box.FileLabel->setText(FileNameFromURL(url));
    box.ProgressBar1->setValue(0);
    box.StatusLabel->setText(QStringLiteral("Zoek naar bestandsinformatie"));
    const qint64 maximum = GetRemoteFileSize(*box.HttpCli1, url);
    // The cast loses nothing: GetRemoteFileSize only returns values that fit an int.
    box.ProgressBar1->setMaximum(static_cast<int>(maximum));
    box.TransferLabel->setText(box.transferText(0));
    box.CancelButton->setEnabled(true);
    const QString proxy = box.HttpCli1->proxyHost();
    box.StatusLabel->setText(proxy.isEmpty()
                                 ? QStringLiteral("Download bestand")
                                 : QStringLiteral("Download bestand via proxy server (") + proxy +
                                       QLatin1Char(':') + box.HttpCli1->proxyPort() + QLatin1Char(')'));
    // Without a known size there is no limit for the body and no length to check, so the download
    // is refused before its window is shown.
    if (maximum == 0) {
        logRefusal(url, QStringLiteral("de server noemt geen grootte van het bestand"));
        return;
    }

    box.startTransfer();
    m_services.windows.show(box);
    // Blocks in a local event loop until the body is in or the request ends; more than maximum
    // bytes aborts it.
    const HttpResponse response = box.HttpCli1->get(url, part, maximum);
    if (!response.failed)
        box.TransferLabel->setText(box.transferText(part.size()));
    // The cancel button was enabled before the transfer, so finding it disabled now counts as a
    // cancel, and a cancelled download is not logged.
    const bool cancelled = !box.CancelButton->isEnabled();
    box.CancelButton->setEnabled(false);
    box.Timer1->stop();
    box.ProgressBar1->setValue(box.ProgressBar1->maximum());
    errno = 0;
    const bool flushed = part.flush();
    const int flushError = errno;
    part.close();
    if (cancelled)
        return;
    // Every other refusal leaves one line that says why: nobody may be watching the window.
    QString refusal;
    // The first check that fails names the refusal, e.g. "404 Not Found, na 1200 van 5000 bytes";
    // digests are only computed for a file of exactly the announced size.
    if (response.failed)
        refusal =
            QStringLiteral("%1, na %2 van %3 bytes").arg(response.statusLine()).arg(part.size()).arg(maximum);
    else if (!flushed)
        refusal = QStringLiteral("Schrijven mislukt: ") + DiskErrorText::of(flushError);
    else if (part.size() != maximum)
        refusal = QStringLiteral("%1 van de aangekondigde %2 bytes ontvangen").arg(part.size()).arg(maximum);
    else if (!verified(part.fileName()))
        refusal = QStringLiteral("de controlesom klopt niet");
    if (!refusal.isEmpty()) {
        logRefusal(url, refusal);
        return;
    }
    // On POSIX rename replaces an existing file of that name in one step, so an earlier download
    // with the same name is overwritten.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        throw cannotCreate(target, QString::fromLocal8Bit(std::strerror(errno)));
    // The part no longer exists under its temporary name, so the QTemporaryFile must not try to
    // remove anything.
    part.setAutoRemove(false);
    handOver(target);
}

// Every digest the manifest gives is checked, whichever the configured type: a wrong one means a damaged
// or replaced file. The configured type also demands its digest. Exact, letter case included: the manifest
// carries upper-case digits.
void UpdateDownload::logRefusal(const QString& url, const QString& reason) const {
    m_services.log.AddLogLine(
        QStringLiteral(" - Update: download van %1 geweigerd: %2; niets geïnstalleerd").arg(url, reason));
}

bool UpdateDownload::verified(const QString& path) const {
    const UpdateManifest& manifest = m_offer.manifest;
    const QList<std::pair<THashType, QString>> digests{{THashType::CRC32, manifest.CRC32Hash},
                                                       {THashType::MD5, manifest.MD5Hash},
                                                       {THashType::SHA1, manifest.SHA1Hash}};
    for (const auto& [type, expected] : digests) {
        // A digest is skipped only when the manifest leaves it empty and it is not the configured
        // type: with hashType MD5 and no MD5Hash, the computed MD5 must equal the empty text to
        // pass, while an empty SHA1Hash is simply skipped.
        if ((expected.isEmpty() && type != m_offer.hashType) || FileDigest::of(path, type) == expected)
            continue;
        m_services.dialogs.showError(QStringLiteral("De download is beschadigd."));
        return false;
    }
    return true;
}

void UpdateDownload::handOver(const QString& target) {
    const UpdateServices& services = m_services;
    services.dialogs.showInformation(QStringLiteral("Viruv Zelvan® LiveUpdate gaat nu starten"));
    services.shell.requestQuit();
    UpdaterLaunch::start(services.shell, services.programFolder, target);
}

} // namespace zelvan::update
