/*
 * Paints the gradient picture with its caption on each call and places it as a label along the
 * right edge of a window, scaled to fill that strip.
 */
#include "update/UpdateArtwork.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace zelvan::update {

namespace {
QPixmap picture() {
    QPixmap pixmap(216, 312);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, pixmap.height());
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1, QColor(0x7f, 0xb2, 0xe5));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Arial"), 16, QFont::Bold));
    painter.drawText(pixmap.rect().adjusted(12, 12, -12, -12), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Viruv Zelvan\nLiveUpdate"));
    return pixmap;
}
} // namespace

QLabel* UpdateArtwork::sidePicture(QWidget* window, int width) {
    auto* label = new QLabel(window);
    label->setObjectName(QStringLiteral("Image1"));
    label->setPixmap(picture());
    label->setScaledContents(true);
    // Reads the window's current size, so the window must be sized first; for 686 by 312 and width
    // 216 the strip starts at x 470.
    label->setGeometry(window->width() - width, 0, width, window->height());
    return label;
}

} // namespace zelvan::update
