/*
 * Turns a comma- or semicolon-separated list of waits into seconds, answers which wait follows a
 * given failed attempt, and writes the list back in the largest whole unit.
 */
#include "reports/RetryWaits.h"

#include <QRegularExpression>

namespace zelvan::reports {

RetryWaits::RetryWaits() : m_seconds{15 * 60, 60 * 60, 4 * 60 * 60} {}

std::optional<RetryWaits> RetryWaits::parse(const QString& text) {
    static const QRegularExpression wait(QStringLiteral("^(\\d{1,6})\\s*([smhSMH]?)$"));
    RetryWaits waits;
    // Cleared so that a parsed text holds only its own waits; an empty text gives an empty list,
    // and after then returns nullopt for every attempt.
    waits.m_seconds.clear();
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = wait.match(part.trimmed());
        if (!match.hasMatch())
            return std::nullopt;
        const QChar unit = match.captured(2).isEmpty() ? QLatin1Char('m') : match.captured(2).at(0).toLower();
        // A bare "90" becomes 5400 seconds and "2H" becomes 7200.
        const int factor = unit == QLatin1Char('s') ? 1 : unit == QLatin1Char('m') ? 60 : 3600;
        waits.m_seconds.append(match.captured(1).toInt() * factor);
    }
    return waits;
}

std::optional<int> RetryWaits::after(int attempts) const {
    if (attempts < 1 || attempts > m_seconds.size())
        return std::nullopt;
    return m_seconds.at(attempts - 1);
}

QString RetryWaits::text() const {
    QStringList parts;
    for (const int seconds : m_seconds) {
        // 5400 seconds is not a whole number of hours, so it is written as "90m".
        if (seconds % 3600 == 0)
            parts << QString::number(seconds / 3600) + QLatin1Char('h');
        else if (seconds % 60 == 0)
            parts << QString::number(seconds / 60) + QLatin1Char('m');
        else
            parts << QString::number(seconds) + QLatin1Char('s');
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace zelvan::reports
