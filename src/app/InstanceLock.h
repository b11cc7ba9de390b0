#pragma once

#include <QLockFile>
#include <QString>

namespace zelvan::app {

// One running copy per program folder: two copies on the same settings and database would each send every
// due report. The lock file "ZelvanVODO.lock" lives in the program folder as long as this object holds it;
// one left behind by a process that no longer runs is taken over.
class InstanceLock {
public:
    // programFolder: the folder of the executable, ending in "/".
    explicit InstanceLock(QString programFolder);

    // Takes the lock without waiting. Throws AppError saying why when another copy holds it or the lock file
    // cannot be made.
    void acquire();

private:
    QString m_programFolder;
    QLockFile m_lock;
};

} // namespace zelvan::app
