#pragma once

#include <QObject>
#include <QString>

namespace zelvan::core {
class ActivityLog;
class Clock;
} // namespace zelvan::core

namespace zelvan::app {

// Keeps the activity log on disk, so what happened is still there after the program ends: every line goes,
// after its date and time, to ZelvanVODO.log in its folder. A line that would take the file past its bound
// first rotates it (ZelvanVODO.log becomes .1, .1 becomes .2, and so on); the oldest beyond the kept number
// is deleted. A file that cannot be written never stops the program: it says so once on standard error and
// tries again with the next line.
class LogFile : public QObject {
public:
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kDefaultOlderFiles = 5;

    explicit LogFile(QString folder, const core::Clock& clock, qint64 maxBytes = kDefaultMaxBytes,
                     int olderFiles = kDefaultOlderFiles);

    // Writes the lines the log already holds, oldest first, and from then on every new one.
    void follow(const core::ActivityLog& log);
    QString path() const;

private:
    void writeText(const QString& text);
    void writeLine(const QString& line);
    bool append(const QByteArray& bytes);
    void rotateFor(qint64 extraBytes);
    QString olderPath(int number) const;

    const QString m_folder;
    const core::Clock& m_clock;
    const qint64 m_maxBytes;
    const int m_olderFiles;
    // Set after a failed write, so a full disk gives one complaint instead of one per line.
    bool m_failing = false;
};

} // namespace zelvan::app
