#pragma once

#include <QString>

class QSystemTrayIcon;

namespace zelvan::app {

// What the tray icon says: the window's caption as its tip, and whether deliveries need a person (failed,
// given up or unknown), in the tip and as a red mark on the icon. A report given up is announced in a
// desktop notification.
class TrayStatus {
public:
    explicit TrayStatus(QSystemTrayIcon& icon) : m_icon(icon) {}

    void setCaption(const QString& caption);
    void setAttention(int deliveries);
    void announceGivenUp(const QString& description);

    int attention() const { return m_attention; }
    // The text of the last notification shown; empty before the first.
    const QString& lastNotice() const { return m_lastNotice; }

private:
    void show();

    QSystemTrayIcon& m_icon;
    QString m_caption;
    int m_attention = 0;
    QString m_lastNotice;
};

} // namespace zelvan::app
