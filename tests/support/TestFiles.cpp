/*
 * Reading treats any failure as empty content, while writing stops the run with qFatal when the
 * file cannot be opened or is written short.
 */
#include "TestFiles.h"

#include <QFile>

QByteArray TestFiles::read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestFiles::write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
