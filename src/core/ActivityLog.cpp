#include "core/ActivityLog.h"

#include "core/AppError.h"
#include "core/Clock.h"

#include <QRegularExpression>
#include <QThread>

namespace zelvan::core {

namespace {

// A log line is one line whatever its text holds: a server's or a driver's message may carry line
// breaks or other control characters, and each run of them becomes one blank.
QString oneLine(const QString& text) {
    static const QRegularExpression controls(
        QStringLiteral("[\\x{0}-\\x{1F}\\x{7F}-\\x{9F}\\x{2028}\\x{2029}]+"));
    return QString(text).replace(controls, QStringLiteral(" "));
}

// The lines and the widgets that show them belong to the log's thread; work on another hands its changes
// over in the order it makes them.
void onThreadOf(QObject* log, const std::function<void()>& change) {
    if (QThread::currentThread() == log->thread())
        change();
    else
        QMetaObject::invokeMethod(log, change, Qt::QueuedConnection);
}

} // namespace

ActivityLog::ActivityLog(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void ActivityLog::AddLogLine(const QString& text) {
    const QString line = m_clock.now().toString(QStringLiteral("HH:mm")) + oneLine(text);
    onThreadOf(this, [this, line] {
        m_lines.prepend(line);
        emit lineAdded(line);
    });
}

void ActivityLog::logFailure(const std::exception& error) {
    const auto* appError = dynamic_cast<const AppError*>(&error);
    AddLogLine(QStringLiteral(" - ") + (appError ? appError->message() : QString::fromUtf8(error.what())));
}

void ActivityLog::replaceAll(const QString& text) {
    onThreadOf(this, [this, text] {
        m_lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        emit replaced(text);
    });
}

void ActivityLog::guard(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const SilentAbort&) {
    } catch (const std::exception& error) {
        logFailure(error);
    } catch (...) {
        logFailure(AppError(QStringLiteral("Onbekende fout")));
    }
}

} // namespace zelvan::core
