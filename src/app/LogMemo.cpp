/*
 * Mirrors the activity log in a plain-text memo, newest line at the top: it starts from the log's
 * joined lines, puts each added line at the start with its own line break, and takes the whole
 * text whenever the log is replaced.
 */
#include "app/LogMemo.h"

#include "core/ActivityLog.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace zelvan::app {

namespace LogMemo {

void follow(const core::ActivityLog& log, QPlainTextEdit& memo) {
    memo.setPlainText(log.lines().join(QLatin1Char('\n')));
    QObject::connect(&log, &core::ActivityLog::lineAdded, &memo, [&memo](const QString& line) {
        // An empty document gets the line alone, so no line break is left trailing after it.
        if (memo.document()->isEmpty()) {
            memo.setPlainText(line);
            return;
        }
        QTextCursor cursor(memo.document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(line + QLatin1Char('\n'));
    });
    QObject::connect(&log, &core::ActivityLog::replaced, &memo, &QPlainTextEdit::setPlainText);
}

} // namespace LogMemo

} // namespace zelvan::app
