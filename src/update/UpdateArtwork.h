#pragma once

class QLabel;
class QWidget;

namespace zelvan::update {

namespace UpdateArtwork {
// The decorative picture along the right edge of both update windows, stretched to the given width.
QLabel* sidePicture(QWidget* window, int width);
} // namespace UpdateArtwork

} // namespace zelvan::update
