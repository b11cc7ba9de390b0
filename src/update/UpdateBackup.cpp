#include "update/UpdateBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zelvan::update {

void UpdateBackup::copyExecutable(const QString& programFolder, const QString& executable) {
    const QString folder = programFolder + QStringLiteral("Backups");
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    QFile source(executable);
    if (!source.open(QIODevice::ReadOnly))
        return;
    // Written under a temporary name and renamed, so a failed copy never replaces a good one with half a
    // file.
    QSaveFile copy(folder + QLatin1Char('/') + QFileInfo(executable).fileName());
    if (!copy.open(QIODevice::WriteOnly))
        return;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 16);
        if (block.isEmpty() || copy.write(block) != block.size())
            return;
    }
    copy.setPermissions(source.permissions());
    copy.commit();
}

} // namespace zelvan::update
