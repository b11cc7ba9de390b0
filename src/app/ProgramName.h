#pragma once

#include <QString>

namespace zelvan::app {

// The program's name as the office sees it: the application name, and the caption before the version.
inline QString programCaption() {
    return QStringLiteral("Viruv Zelvan Transparantie");
}

} // namespace zelvan::app
