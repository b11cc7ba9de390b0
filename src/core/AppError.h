#pragma once

#include <QString>
#include <exception>

namespace zelvan::core {

// A failure of the program, carrying the text the user reads in the activity log. Errors of Qt SQL,
// Qt Network and the file system are turned into it with their own message.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Ends the current operation without any report: the handler guard lets it pass silently.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

// The text of any failure: an AppError's own message, or what another exception says of itself.
inline QString errorMessage(const std::exception& error) {
    const auto* appError = dynamic_cast<const AppError*>(&error);
    return appError ? appError->message() : QString::fromUtf8(error.what());
}

} // namespace zelvan::core
