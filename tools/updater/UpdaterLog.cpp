/*
 * Appends one time-stamped line per call, reopening the file each time, and silently drops the
 * line when it cannot be opened.
 */
#include "UpdaterLog.h"

#include <QDateTime>
#include <QFile>

void UpdaterLog::add(const QString& text) const {
    QFile file(m_path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text +
                QLatin1Char('\n'))
                   .toUtf8());
}
