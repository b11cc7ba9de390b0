#pragma once

#include <QIcon>
#include <QPixmap>

namespace zelvan::app {

// The program's pictures, drawn at run time so that no image files need to travel with it.
namespace Artwork {
QIcon applicationIcon();
QIcon attentionIcon();   // the application icon with a red mark with "!": something needs a person
QPixmap databaseClock(); // 48 by 48: a database drum with a clock
QPixmap logo();          // 200 by 200
} // namespace Artwork

} // namespace zelvan::app
