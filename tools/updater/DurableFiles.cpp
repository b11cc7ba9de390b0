/*
 * Replaces a file so that a crash leaves either its old or its new content, and pushes names and
 * data to disk. replace writes the bytes to path plus ".tmp", fsyncs and closes that file, renames
 * it over the path with renameOver, and then syncs the parent folder. syncFolder and
 * syncFileSystem share syncOpened, which opens the folder read-only and runs fsync or syncfs on
 * that descriptor. Errors are thrown as std::runtime_error carrying the current strerror(errno)
 * text.
 */
#include "DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {
std::runtime_error failure(const QString& what) {
    // errno is read here, so failure must be built before any further call that could change it.
    const QString text = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return std::runtime_error(text.toStdString());
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked; done carries on from there, e.g. 10 bytes written
        // as 6 and then the remaining 4.
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write interrupted by a signal before writing anything is simply retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw failure(QStringLiteral("kan %1 niet schrijven").arg(path));
        done += written;
    }
}
template <typename Sync> void syncOpened(const QString& folder, Sync sync) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Folder syncing is best effort: an unopenable folder and the sync's own result are both
    // ignored.
    if (fd < 0)
        return;
    sync(fd);
    ::close(fd);
}
} // namespace

namespace DurableFiles {

void replace(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray name = QFile::encodeName(temporary);
    // O_TRUNC lets a ".tmp" left by a killed run be overwritten instead of appended to.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw failure(QStringLiteral("kan %1 niet maken").arg(temporary));
    try {
        writeAll(fd, bytes, temporary);
        if (::fsync(fd) != 0)
            throw failure(QStringLiteral("kan %1 niet vastleggen").arg(temporary));
    } catch (...) {
        ::close(fd);
        ::unlink(name.constData());
        // The temporary file is removed and the original path was never touched, so a failed
        // replace changes nothing.
        throw;
    }
    if (::close(fd) != 0 || !renameOver(temporary, path)) {
        // The error is built before unlink so that it reports errno from close or rename.
        const std::runtime_error error = failure(QStringLiteral("kan %1 niet vervangen").arg(path));
        ::unlink(name.constData());
        throw error;
    }
    // Without this sync the rename itself could be lost in a power cut even though the data was
    // synced.
    syncFolder(QFileInfo(path).path());
}

bool renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void syncFolder(const QString& folder) {
    syncOpened(folder, ::fsync);
}

void syncFileSystem(const QString& folder) {
    syncOpened(folder, ::syncfs);
}

} // namespace DurableFiles
