#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace zelvan::reports {

// How long a delivery that failed for a passing reason waits before each next attempt, in seconds;
// after the last wait's attempt it is given up. Written in the settings file as "15m, 1h, 4h" (units s, m,
// h; a plain number is minutes).
class RetryWaits {
public:
    static QString standardText() { return QStringLiteral("15m, 1h, 4h"); }

    RetryWaits();
    // nullopt for a text that is not such a list.
    static std::optional<RetryWaits> parse(const QString& text);

    // The wait after attempt number `attempts` (1 = the first) failed, or nullopt when that was the last.
    std::optional<int> after(int attempts) const;
    QString text() const;

private:
    QList<int> m_seconds;
};

} // namespace zelvan::reports
