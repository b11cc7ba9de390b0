#pragma once

#include <QByteArray>
#include <QString>

// File steps that must survive a kill or a power cut: the plain Qt calls neither replace an existing file
// by a rename nor sync the folder that holds a new name.
namespace DurableFiles {
// Writes the bytes under a temporary name, syncs them, renames them over the path and syncs its folder.
// Throws std::runtime_error naming the system's reason.
void replace(const QString& path, const QByteArray& bytes);
// Renames from over to in one step; false with errno set when it failed.
bool renameOver(const QString& from, const QString& to);
// Makes the names in the folder (new, renamed, removed) reach the disk.
void syncFolder(const QString& folder);
// Everything written to the file system of the folder reaches the disk.
void syncFileSystem(const QString& folder);
} // namespace DurableFiles
