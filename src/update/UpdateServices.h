#pragma once

#include <QString>

namespace zelvan::core {
class ActivityLog;
class Dialogs;
class ShellActions;
} // namespace zelvan::core

namespace zelvan::update {

class UpdateWindowDriver;

// What the update component and its windows work with, handed down from the main window.
struct UpdateServices {
    // The folder of the executable, ending in "/": TempDownloads/ and the updater live there.
    QString programFolder;
    core::Dialogs& dialogs;
    core::ShellActions& shell;
    UpdateWindowDriver& windows;
    // The handler guard of the windows' buttons.
    core::ActivityLog& log;
};

} // namespace zelvan::update
