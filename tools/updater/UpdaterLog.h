#pragma once

#include <QString>

// What the updater did, appended to ZelvanUpdater.log beside the program: nobody watches it run.
class UpdaterLog {
public:
    explicit UpdaterLog(QString path) : m_path(std::move(path)) {}
    void add(const QString& text) const;

private:
    QString m_path;
};
