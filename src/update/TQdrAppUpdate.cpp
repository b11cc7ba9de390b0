/*
 * CheckForUpdate runs one check with a notification box that lives on its stack. prepare copies
 * the fonts, proxy and timeout onto the box and its HTTP client. readManifest and readReadme fetch
 * through that client and fill box.Offer.manifest and the memo. VersionOrder then decides whether
 * offer shows the box or sayNoNewVersion reports that there is nothing new. s_sectionName is
 * static and is set by each constructor.
 */
#include "update/TQdrAppUpdate.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/Dialogs.h"
#include "core/ShellActions.h"
#include "update/ReadmeText.h"
#include "update/TQdrAppUpdateNotifyBox.h"
#include "update/UpdateHttpClient.h"
#include "update/UpdateManifest.h"
#include "update/UpdateWindowDriver.h"
#include "update/VersionOrder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPalette>
#include <QPlainTextEdit>
#include <QToolButton>

namespace zelvan::update {

// Shared by all instances and set by whichever was constructed last; it stays empty until one is
// constructed.
QString TQdrAppUpdate::s_sectionName;

namespace {
const QString kNoNewVersion = QStringLiteral("Er is geen nieuwe versie beschikbaar.");

QFont pointFont(const QString& family) {
    QFont font(family);
    font.setPointSize(9);
    return font;
}

// Fetches a small text; false after a failed request, whose status the memo then shows.
bool fetchText(TQdrAppUpdateNotifyBox& box, const QString& url, QByteArray& text) {
    // The buffer writes straight into the caller's array.
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    const HttpResponse response = box.HttpCli1->get(url, buffer, TQdrAppUpdate::kTextLimit);
    // Size is checked before success, so an oversized text throws even when the request succeeded,
    // and the AppError leaves CheckForUpdate.
    if (box.HttpCli1->tooLarge())
        throw core::AppError(QStringLiteral("%1 is groter dan 1 MiB").arg(url));
    if (!response.failed)
        return true;
    // The failure line stays in the memo, because readReadme only replaces it on success.
    box.ReadmeMemo->setPlainText(QStringLiteral("Mislukt: ") + response.statusLine());
    return false;
}
} // namespace

TQdrAppUpdate::TQdrAppUpdate(const UpdateServices& services, QObject* parent)
    : QObject(parent), Font(pointFont(QStringLiteral("Segoe UI"))),
      FontReadme(pointFont(QStringLiteral("Calibri"))), m_services(services) {
    // An executable named "app.v2.exe" gives the section "app".
    s_sectionName =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
}

QString TQdrAppUpdate::SectionName() {
    return s_sectionName;
}

bool TQdrAppUpdate::CheckForUpdate(bool Silent) {
    TQdrAppUpdateNotifyBox box(m_services);
    prepare(box);
    // With no manifest URL nothing is fetched, and the manifest keeps whatever the box started
    // with.
    if (!UpdateFileURL.isEmpty()) {
        readManifest(box);
        // A page URL in the manifest wins; the component's own only fills a blank.
        if (box.Offer.manifest.UpdatePageURL.isEmpty())
            box.Offer.manifest.UpdatePageURL = UpdatePageURL;
    }
    // This only writes a log line and changes nothing here; what the unreadable value does in the
    // comparison below is up to VersionOrder::isOlder.
    if (!box.Offer.manifest.Version.isEmpty() && !VersionOrder::isReadable(box.Offer.manifest.Version))
        m_services.log.AddLogLine(
            QStringLiteral(" - Update: de versie \"%1\" op de server is onleesbaar en wordt niet aangeboden")
                .arg(box.Offer.manifest.Version));
    // The readme comes whatever the comparison decides, and a failed one leaves its line in the memo.
    if (!box.Offer.manifest.ReadmeFileURL.isEmpty())
        readReadme(box);
    // The download button is usable only when the manifest names a file.
    box.DownloadButton->setEnabled(!box.Offer.manifest.DownloadFileURL.isEmpty());
    if (VersionOrder::isOlder(Version, box.Offer.manifest.Version)) {
        offer(box);
        return true;
    }
    if (!Silent)
        sayNoNewVersion(box);
    return false;
}

void TQdrAppUpdate::prepare(TQdrAppUpdateNotifyBox& box) const {
    box.setFont(Font);
    box.ReadmeMemo->setFont(FontReadme);
    QPalette palette = box.ReadmeMemo->palette();
    // Readme text takes the palette's tooltip text colour.
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    box.ReadmeMemo->setPalette(palette);
    box.Offer.fileSizeUnit = FileSizeUnit;
    box.Offer.hashType = HashType;
    box.Offer.proxyHost = ProxyAddress;
    box.Offer.proxyPort = ProxyPort;
    box.Offer.idleTimeoutMs = IdleTimeoutMs;
    // The same proxy and timeout go both into Offer and onto the client that fetches the manifest
    // and readme.
    box.HttpCli1->setProxy(ProxyAddress, ProxyPort);
    box.HttpCli1->setIdleTimeout(IdleTimeoutMs);
}

// A failed request leaves every value empty, which reads as "no new version".
void TQdrAppUpdate::readManifest(TQdrAppUpdateNotifyBox& box) const {
    QByteArray text;
    if (!fetchText(box, UpdateFileURL, text))
        return;
    box.Offer.manifest = UpdateManifest::read(text, SectionName());
}

void TQdrAppUpdate::readReadme(TQdrAppUpdateNotifyBox& box) const {
    QByteArray text;
    if (fetchText(box, box.Offer.manifest.ReadmeFileURL, text))
        box.ReadmeMemo->setPlainText(ReadmeText::decode(text));
}

void TQdrAppUpdate::offer(TQdrAppUpdateNotifyBox& box) {
    // The box is shown only when the installed SQL version is not older than the one the manifest
    // requires. Otherwise a warning names the required version and the box is never shown.
    if (!VersionOrder::isOlder(SQLVersion, box.Offer.manifest.SQLVersion)) {
        m_services.windows.showModal(box);
        return;
    }
    m_services.dialogs.warning(
        QStringLiteral("SQL scripts controle is mislukt"),
        QStringLiteral(
            "U kunt de beschikbare update momenteel niet installeren.\r\n\r\nTaxis Zelvan  beschikt "
            "niet over de juiste database versie en u moet vooraf de SQL scripts uitvoeren.\r\n\r\n"
            "Noodzakelijke versie SQL scripts: ") +
            box.Offer.manifest.SQLVersion);
}

void TQdrAppUpdate::sayNoNewVersion(const TQdrAppUpdateNotifyBox& box) {
    // A plain notice appears when a version was read or when no page is known. The offer to open
    // the site appears only when the manifest has no Version but a page URL exists, as after a
    // failed manifest request.
    if (!box.Offer.manifest.Version.isEmpty() || box.Offer.manifest.UpdatePageURL.isEmpty()) {
        m_services.dialogs.showInformation(kNoNewVersion);
        return;
    }
    if (m_services.dialogs.confirm(kNoNewVersion + QStringLiteral("\rWenst u de website te openen?")))
        m_services.shell.openUrl(box.Offer.manifest.UpdatePageURL);
}

} // namespace zelvan::update
