#pragma once

namespace zelvan::update {

// The first thing the program does at a start: when an update was left unfinished (its updater was killed)
// and no updater is at work, it becomes "ZelvanUpdater --resume -- <its arguments>", which finishes or
// undoes the update and then becomes the program again. Returns when there is nothing to finish, or when
// the updater cannot be started (said on standard error).
namespace UnfinishedUpdate {
void handOver(int argc, char* argv[]);
} // namespace UnfinishedUpdate

} // namespace zelvan::update
