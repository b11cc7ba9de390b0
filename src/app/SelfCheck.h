#pragma once

#include <QString>

namespace zelvan::app {

// "ZelvanVODO --self-check [folder]": what the updater asks of a new release before it may replace the
// running one. Reads the version block of this executable and the settings file of the folder (the
// executable's own by default) without changing anything, prints "ZelvanVODO <version>" and returns 0; a
// failure is said on standard error with another exit code. No window, lock or connection.
namespace SelfCheck {
int run(const QString& settingsFolder);
} // namespace SelfCheck

} // namespace zelvan::app
