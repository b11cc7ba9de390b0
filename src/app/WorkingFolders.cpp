/*
 * Lists fixed subfolder names and creates each missing one under the program folder, in list
 * order, so parents exist before their children.
 */
#include "app/WorkingFolders.h"

#include <QDir>

namespace zelvan::app {

QStringList WorkingFolders::names() {
    return {QStringLiteral("Export"),       QStringLiteral("VODO"),       QStringLiteral("VODO/LOGS"),
            QStringLiteral("VODO/PDF"),     QStringLiteral("VODO/Taken"), QStringLiteral("Backups"),
            QStringLiteral("TempDownloads")};
}

void WorkingFolders::create(const QString& programFolder) {
    for (const QString& name : names()) {
        // programFolder must end in a separator, because the name is appended directly to it.
        const QString path = programFolder + name;
        if (!QDir(path).exists())
            QDir().mkdir(path);
    }
}

} // namespace zelvan::app
