#pragma once

#include <QByteArray>
#include <csignal>

// The tests end the updater at a named step, as a power cut or a stopped service would.
inline void killPoint(const char* step) {
    if (qgetenv("ZELVAN_UPDATER_KILL_AT") == step)
        ::raise(SIGKILL);
}
