#include "core/LoggingDialogs.h"

#include "core/ActivityLog.h"

#include <QRegularExpression>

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

// One line per box: a journal splits a text at its line breaks into unrelated entries.
void LoggingDialogs::log(const QString& title, const QString& text, const QString& answer) {
    if (!m_log)
        return;
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    m_log->AddLogLine(QStringLiteral(" - ") + title + QStringLiteral(": ") +
                      QString(text).replace(lineBreaks, QStringLiteral(" ")) +
                      QStringLiteral(" (antwoord: ") + answer + QLatin1Char(')'));
}
