#pragma once

#include <QString>

class ActivityLog;
class Dialogs;
class ShellActions;
class UpdateWindowDriver;

// What the update component and its windows work with, handed down from the main window.
struct UpdateServices {
    // The folder of the executable, ending in "/": TempDownloads/ and the updater live there.
    QString programFolder;
    Dialogs& dialogs;
    ShellActions& shell;
    UpdateWindowDriver& windows;
    // The handler guard of the windows' buttons.
    ActivityLog& log;
};
