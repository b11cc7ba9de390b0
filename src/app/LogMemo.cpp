#include "app/LogMemo.h"

#include "core/ActivityLog.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace LogMemo {

void follow(const ActivityLog& log, QPlainTextEdit& memo) {
    memo.setPlainText(log.lines().join(QLatin1Char('\n')));
    QObject::connect(&log, &ActivityLog::lineAdded, &memo, [&memo](const QString& line) {
        if (memo.document()->isEmpty()) {
            memo.setPlainText(line);
            return;
        }
        QTextCursor cursor(memo.document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(line + QLatin1Char('\n'));
    });
    QObject::connect(&log, &ActivityLog::replaced, &memo, &QPlainTextEdit::setPlainText);
}

} // namespace LogMemo
