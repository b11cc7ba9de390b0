/*
 * Stands in for modal boxes when nobody watches: each override funnels into log, which writes the
 * box's title, text and the answer taken as one activity-log line. Every box is answered OK, and
 * confirm always answers Nee and returns false, so an unattended run never waits and never agrees
 * to anything.
 */
#include "core/LoggingDialogs.h"

#include "core/ActivityLog.h"

namespace zelvan::core {

void LoggingDialogs::information(const QString& title, const QString& text) {
    log(title, text, QStringLiteral("OK"));
}

void LoggingDialogs::warning(const QString& title, const QString& text) {
    log(title, text, QStringLiteral("OK"));
}

void LoggingDialogs::showInformation(const QString& text) {
    log(informationTitle(), text, QStringLiteral("OK"));
}

void LoggingDialogs::showWarning(const QString& text) {
    log(warningTitle(), text, QStringLiteral("OK"));
}

void LoggingDialogs::showError(const QString& text) {
    log(errorTitle(), text, QStringLiteral("OK"));
}

bool LoggingDialogs::confirm(const QString& text) {
    log(confirmationTitle(), text, QStringLiteral("Nee"));
    return false;
}

// One line per box (the log itself turns the text's line breaks into blanks).
void LoggingDialogs::log(const QString& title, const QString& text, const QString& answer) {
    // Without a log the line is dropped; the answer confirm returns does not change.
    if (!m_log)
        return;
    m_log->AddLogLine(QStringLiteral(" - ") + title + QStringLiteral(": ") + text +
                      QStringLiteral(" (antwoord: ") + answer + QLatin1Char(')'));
}

} // namespace zelvan::core
