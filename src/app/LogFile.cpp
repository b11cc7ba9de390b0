/*
 * Appends the activity log's lines, each after the clock's date and time, to a file in the given
 * folder, keeping numbered older files. follow writes the lines already held, then connects to new
 * and replaced lines. Each write first calls rotateFor with the line's byte size, then opens,
 * appends and flushes the file anew, so no file stays open between lines.
 */
#include "app/LogFile.h"

#include "core/ActivityLog.h"
#include "core/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace zelvan::app {

LogFile::LogFile(QString folder, const core::Clock& clock, qint64 maxBytes, int olderFiles)
    : m_folder(std::move(folder)), m_clock(clock), m_maxBytes(maxBytes), m_olderFiles(olderFiles) {}

void LogFile::follow(const core::ActivityLog& log) {
    // The log holds its lines newest first, so they are walked from the back to write the oldest
    // first.
    for (auto line = log.lines().crbegin(); line != log.lines().crend(); ++line)
        writeLine(*line);
    connect(&log, &core::ActivityLog::lineAdded, this, &LogFile::writeLine);
    connect(&log, &core::ActivityLog::replaced, this, &LogFile::writeText);
}

QString LogFile::path() const {
    return m_folder + QStringLiteral("/ZelvanVODO.log");
}

QString LogFile::olderPath(int number) const {
    return path() + QLatin1Char('.') + QString::number(number);
}

// A replaced log may hold several lines; each gets its own date and time.
void LogFile::writeText(const QString& text) {
    if (text.isEmpty())
        return;
    for (const QString& line : text.split(QLatin1Char('\n')))
        writeLine(line);
}

void LogFile::writeLine(const QString& line) {
    const QByteArray bytes =
        (m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + QLatin1Char('\n')).toUtf8();
    rotateFor(bytes.size());
    const bool written = append(bytes);
    if (!written && !m_failing) {
        const QByteArray complaint = "Logbestand " + path().toUtf8() + " kan niet worden geschreven\n";
        std::fwrite(complaint.constData(), 1, size_t(complaint.size()), stderr);
        std::fflush(stderr);
    }
    m_failing = !written;
}

bool LogFile::append(const QByteArray& bytes) {
    QFile file(path());
    return QDir().mkpath(m_folder) && file.open(QIODevice::WriteOnly | QIODevice::Append) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// A file never passes its bound unless one line alone is longer.
void LogFile::rotateFor(qint64 extraBytes) {
    const qint64 size = QFileInfo(path()).size();
    // An empty file is never rotated, so a single line longer than the bound is still written.
    // With a bound of 100, a 90-byte file and a 20-byte line, the file is rotated first.
    if (size == 0 || size + extraBytes <= m_maxBytes)
        return;
    if (m_olderFiles == 0) {
        QFile::remove(path());
        return;
    }
    // Renaming starts at the highest number so no file is overwritten: with 5 kept, .5 is deleted,
    // .4 becomes .5 and so on down to .1 becoming .2, then the current file becomes .1.
    QFile::remove(olderPath(m_olderFiles));
    for (int number = m_olderFiles - 1; number >= 1; --number)
        QFile::rename(olderPath(number), olderPath(number + 1));
    QFile::rename(path(), olderPath(1));
}

} // namespace zelvan::app
