/*
 * Keeps the tray icon's tip, icon and notifications in step with the window caption and the count
 * of deliveries needing attention. Each setter stores its value and then calls show, which
 * rebuilds the whole tip from both stored values.
 */
#include "app/TrayStatus.h"

#include "app/Artwork.h"

#include <QSystemTrayIcon>

namespace zelvan::app {

void TrayStatus::setCaption(const QString& caption) {
    m_caption = caption;
    show();
}

void TrayStatus::setAttention(int deliveries) {
    // An unchanged count leaves the icon and the tip untouched.
    if (deliveries == m_attention)
        return;
    m_attention = deliveries;
    m_icon.setIcon(m_attention > 0 ? Artwork::attentionIcon() : Artwork::applicationIcon());
    show();
}

void TrayStatus::announceGivenUp(const QString& description) {
    m_lastNotice = QStringLiteral("Het rapport \"%1\" is niet verzonden en wordt niet opnieuw geprobeerd. "
                                  "Zie het tabblad Verzendingen.")
                       .arg(description);
    m_icon.showMessage(QStringLiteral("Rapport opgegeven"), m_lastNotice, QSystemTrayIcon::Warning);
}

void TrayStatus::show() {
    if (m_attention == 0) {
        m_icon.setToolTip(m_caption);
        return;
    }
    // Example: a count of 3 adds a second line with the plural wording, while a count of 1 takes
    // the singular.
    m_icon.setToolTip(m_caption + QLatin1Char('\n') +
                      (m_attention == 1
                           ? QStringLiteral("1 verzending vraagt aandacht")
                           : QStringLiteral("%1 verzendingen vragen aandacht").arg(m_attention)));
}

} // namespace zelvan::app
