#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace zelvan::core {

class Clock;

// The activity log: the lines of the "Logboek" tab of this run, newest first. Any layer logs
// here; the window only listens. It is also the application-wide error handler: every failure that
// escapes a handler becomes one line.
class ActivityLog : public QObject {
    Q_OBJECT

public:
    explicit ActivityLog(const Clock& clock, QObject* parent = nullptr);

    // Inserts "hh:nn" directly followed by text as the new first line; line breaks and other control
    // characters in the text become blanks. From another thread the line, stamped at the call, is handed to
    // the log's own thread, where it arrives after every line that thread handed over before it.
    void AddLogLine(const QString& text);
    // The application-wide handler: one line " - " + message, nothing else.
    void logFailure(const std::exception& error);
    // Replaces the whole log with a bare text (the failed connection test does this); from another thread
    // as AddLogLine.
    void replaceAll(const QString& text);
    // Read on the log's own thread.
    const QStringList& lines() const { return m_lines; }

    // Runs a handler that Qt calls; a silent abort passes unreported, every other failure is logged.
    // No exception leaves this function.
    void guard(const std::function<void()>& handler) noexcept;

signals:
    // A new first line.
    void lineAdded(const QString& line);
    // The whole log was replaced.
    void replaced(const QString& text);

private:
    const Clock& m_clock;
    QStringList m_lines;
};

} // namespace zelvan::core
