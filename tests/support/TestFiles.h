#pragma once

#include <QByteArray>
#include <QString>

// Files the tests prepare and read back.
namespace TestFiles {
// The file's bytes; empty when it cannot be read.
QByteArray read(const QString& path);
// Replaces the file's content; a file the test cannot write stops the test run, as its set-up is broken.
void write(const QString& path, const QByteArray& bytes);
} // namespace TestFiles
