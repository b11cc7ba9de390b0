#pragma once

#include <QString>

namespace zelvan::core {
class ShellActions;
}

namespace zelvan::update {

// Starts the updater so that it outlives the program, which ends right after. A program that runs as a
// systemd user service would take the updater down with it when its unit stops: there the updater gets a
// unit of its own (restarted when it is killed), and it starts the program's unit again when it is done.
namespace UpdaterLaunch {
void start(core::ShellActions& shell, const QString& programFolder, const QString& release);
// The program's own service unit, e.g. "zelvan-vodo.service"; empty when it runs outside the service manager.
QString serviceUnit();
} // namespace UpdaterLaunch

} // namespace zelvan::update
