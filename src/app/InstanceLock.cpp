/*
 * Keeps a second copy of the program from running on the same program folder by means of a
 * QLockFile there. The constructor turns off staleness by age; acquire tries the lock once without
 * waiting and turns each failure into an AppError whose Dutch message says whether another process
 * holds it, the folder cannot be written, or the lock file cannot be made.
 */
#include "app/InstanceLock.h"

#include "app/ProgramName.h"
#include "core/AppError.h"

namespace zelvan::app {

InstanceLock::InstanceLock(QString programFolder)
    : m_programFolder(std::move(programFolder)), m_lock(m_programFolder + QStringLiteral("ZelvanVODO.lock")) {
    // The program runs for weeks: only an owner that is gone makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

void InstanceLock::acquire() {
    if (m_lock.tryLock(0))
        return;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError: {
        qint64 owner = 0;
        // When the lock file's owner can be read, its process id is added to the message, as in "
        // (proces 4321)".
        const QString process = m_lock.getLockInfo(&owner, nullptr, nullptr)
                                    ? QStringLiteral(" (proces %1)").arg(owner)
                                    : QString();
        throw core::AppError(programCaption() + QStringLiteral(" draait al voor de programmamap ") +
                             m_programFolder + process +
                             QStringLiteral("; deze tweede start wordt beëindigd."));
    }
    case QLockFile::PermissionError:
        throw core::AppError(QStringLiteral("De programmamap ") + m_programFolder +
                             QStringLiteral(" is niet schrijfbaar; ") + programCaption() +
                             QStringLiteral(" kan daar niet starten."));
    default:
        throw core::AppError(QStringLiteral("Het slot ") + m_lock.fileName() +
                             QStringLiteral(" kan niet worden gemaakt; ") + programCaption() +
                             QStringLiteral(" kan niet starten."));
    }
}

} // namespace zelvan::app
