/*
 * Checks a release without changing anything: it reads the version block of the running
 * executable, then parses the settings file. It prints the version or the failure and returns a
 * distinct exit code for each outcome.
 */
#include "app/SelfCheck.h"

#include "app/SettingsStore.h"
#include "app/VersionInfoReader.h"
#include "core/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace zelvan::app {

namespace {
constexpr int kNoVersion = 4;
constexpr int kSettingsUnreadable = 5;

void print(FILE* stream, const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}
} // namespace

namespace SelfCheck {

int run(const QString& settingsFolder) {
    // The running executable's path, read through the Linux /proc link.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    VersionInfoReader reader;
    reader.setFileName(executable);
    reader.ReadVersionInfo();
    const QString version = reader.value(QStringLiteral("InternalFileVersion"));
    if (version.isEmpty()) {
        print(stderr, QStringLiteral("ZelvanVODO: geen versie-informatie in ") + executable);
        return kNoVersion;
    }
    // An empty argument means the folder beside the executable.
    const QString folder = settingsFolder.isEmpty() ? QFileInfo(executable).path() : settingsFolder;
    // With no properties, restore only proves that the file parses and sets no values.
    SettingsStore settings(folder + QStringLiteral("/ZelvanVODO.xml"), QStringLiteral("Hoofdscherm"), {});
    // Without this, the store's destructor would write the file back.
    settings.keepFileUnchanged();
    try {
        settings.restore();
    } catch (const core::AppError& error) {
        print(stderr, QStringLiteral("ZelvanVODO: ") + error.message());
        return kSettingsUnreadable;
    }
    print(stdout, QStringLiteral("ZelvanVODO ") + version);
    return 0;
}

} // namespace SelfCheck

} // namespace zelvan::app
