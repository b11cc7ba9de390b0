/*
 * Moves the files listed in the journal between staging new/, the program folder and staging old/.
 * rollForward handles entries in journal order: it hard-links the current target into old/ when it
 * had a predecessor, then renames the new file over it. An absent new file marks an entry as
 * already done. rollBack walks the entries in reverse, renaming kept files back and removing files
 * that had no predecessor. Both end with syncFileSystem. The journal is held by reference, so it
 * must outlive the FileSwitch.
 */
#include "FileSwitch.h"

#include "DurableFiles.h"
#include "KillPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {
std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool exists(const QString& path) {
    // QFileInfo::exists follows links, so a dangling symlink also counts as present here.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}
} // namespace

FileSwitch::FileSwitch(QString programFolder, const UpdateJournal& journal)
    : m_folder(std::move(programFolder)), m_staging(m_folder + journal.staging), m_journal(journal) {}

QString FileSwitch::newFile(const QString& file) const {
    return m_staging + QStringLiteral("/new/") + file;
}

QString FileSwitch::oldFile(const QString& file) const {
    return m_staging + QStringLiteral("/old/") + file;
}

void FileSwitch::rollForward() const {
    for (const UpdateJournal::Entry& entry : m_journal.entries) {
        place(entry);
        // Lets a test stop the switch between two files.
        killPoint("placed-one");
    }
    // One file-system sync covers renames and links made in any subfolder.
    DurableFiles::syncFileSystem(m_folder);
}

void FileSwitch::place(const UpdateJournal::Entry& entry) const {
    const QString source = newFile(entry.file);
    if (!exists(source))
        return; // placed before
    const QString target = m_folder + entry.file;
    // A directory at the target cannot be renamed over, so it is refused before anything is
    // linked.
    if (QFileInfo(target).isDir() || !QDir().mkpath(QFileInfo(target).path()))
        throw failure(QStringLiteral("kan %1 niet plaatsen").arg(entry.file));
    // A second name for the predecessor, no copy: the rename below then cannot lose it.
    const QString kept = oldFile(entry.file);
    // When old/ already holds the file, a previous run linked it and the target is still the
    // predecessor, so linking is skipped.
    if (entry.hadPrevious && !exists(kept) &&
        (!QDir().mkpath(QFileInfo(kept).path()) ||
         ::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) != 0))
        throw failure(QStringLiteral("kan de vorige %1 niet bewaren: %2").arg(entry.file, systemError()));
    // After this atomic rename the source is gone, which marks the entry as placed for any rerun.
    if (!DurableFiles::renameOver(source, target))
        throw failure(QStringLiteral("kan %1 niet vervangen: %2").arg(entry.file, systemError()));
}

void FileSwitch::rollBack() const {
    QStringList lost;
    // Reverse order restores the program, which was placed first, last.
    for (auto entry = m_journal.entries.crbegin(); entry != m_journal.entries.crend(); ++entry) {
        const QString target = m_folder + entry->file;
        const QString kept = oldFile(entry->file);
        // If hadPrevious is set and nothing is kept, the predecessor was either never linked away
        // or was already renamed back. If hadPrevious is false, a target that is already absent
        // also counts as restored.
        const bool restored = exists(kept)         ? DurableFiles::renameOver(kept, target)
                              : entry->hadPrevious ? true // back in place before
                                                   : (QFile::remove(target) || !exists(target));
        if (!restored)
            lost.append(entry->file);
    }
    DurableFiles::syncFileSystem(m_folder);
    // Every entry has been tried before this throw, so one lost file does not stop the others.
    if (!lost.isEmpty())
        throw failure(QStringLiteral("kan niet terugzetten: ") + lost.join(QStringLiteral(", ")));
}
