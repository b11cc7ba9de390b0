/*
 * Paints the program's icons and pictures with QPainter into transparent square pixmaps. The
 * application icon, the attention icon and the logo share drawMark, which takes pen width, disc
 * inset and letter size from the area, so the same mark works at 64 and at 200 pixels. The
 * attention icon paints a red badge over the mark afterwards, and the database clock is drawn on
 * its own.
 */
#include "app/Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace zelvan::app {

namespace {
const QColor kTaxiYellow(0xF5, 0xC5, 0x18);
const QColor kInk(0x20, 0x20, 0x20);

QPixmap transparentPixmap(int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so this fill makes everything outside the drawn
    // shapes see-through.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A yellow disc with a dark "Z": the mark of the application icon and the logo.
void drawMark(QPainter& painter, const QRectF& area) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, area.width() / 24));
    painter.setBrush(kTaxiYellow);
    // Inset by a sixteenth on each side: at 64 pixels the disc spans 4 to 60, which leaves room
    // for the pen of about 2.7 pixels.
    painter.drawEllipse(
        area.adjusted(area.width() / 16, area.height() / 16, -area.width() / 16, -area.height() / 16));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // 55% of the height: 35 pixels at 64, 110 at 200.
    font.setPixelSize(int(area.height() * 0.55));
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Z"));
}
} // namespace

QIcon Artwork::applicationIcon() {
    QPixmap pixmap = transparentPixmap(64);
    QPainter painter(&pixmap);
    drawMark(painter, QRectF(0, 0, 64, 64));
    return QIcon(pixmap);
}

QIcon Artwork::attentionIcon() {
    QPixmap pixmap = transparentPixmap(64);
    QPainter painter(&pixmap);
    drawMark(painter, QRectF(0, 0, 64, 64));
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(0xD0, 0x20, 0x20));
    // The badge spans 34 to 62 on both axes and stays inside the 64-pixel icon; it is drawn after
    // the mark, so it lies on top.
    painter.drawEllipse(QRectF(34, 34, 28, 28));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(22);
    painter.setFont(font);
    painter.drawText(QRectF(34, 34, 28, 28), Qt::AlignCenter, QStringLiteral("!"));
    return QIcon(pixmap);
}

QPixmap Artwork::databaseClock() {
    QPixmap pixmap = transparentPixmap(48);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.5));
    painter.setBrush(QColor(0x4A, 0x7E, 0xBB));
    // Body first, then the bottom and top ellipses, so the top rim is drawn over the body.
    painter.drawRect(QRectF(4, 8, 28, 30));
    painter.drawEllipse(QRectF(4, 32, 28, 10));
    painter.drawEllipse(QRectF(4, 3, 28, 10));
    painter.setBrush(Qt::white);
    // The clock face overlaps the drum's lower right; both hands start at its centre (35,35), one
    // pointing up and one pointing right.
    painter.drawEllipse(QRectF(24, 24, 22, 22));
    painter.drawLine(QPointF(35, 35), QPointF(35, 27));
    painter.drawLine(QPointF(35, 35), QPointF(41, 35));
    return pixmap;
}

QPixmap Artwork::logo() {
    QPixmap pixmap = transparentPixmap(200);
    QPainter painter(&pixmap);
    drawMark(painter, QRectF(0, 0, 200, 200));
    return pixmap;
}

} // namespace zelvan::app
