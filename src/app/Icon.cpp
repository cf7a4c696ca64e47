/*
 * Draws the icon with QPainter at three sizes and collects the pixmaps in one QIcon. QPixmap needs
 * a running QGuiApplication, so ProgramIcon can be called only after that exists.
 */
#include "app/Icon.h"

#include <QPainter>
#include <QPixmap>

static QPixmap FilmStrip(int Size) {
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Everything below is in units of a 32 x 32 square: size 16 halves it, 48 scales it by 1.5.
    p.scale(Size / 32.0, Size / 32.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 32, 32));
    p.drawRoundedRect(QRectF(3, 1, 26, 30), 2, 2);
    // Sprocket holes down both edges.
    p.setBrush(QColor(230, 230, 230));
    // Six holes, at y = 3, 8, 13, 18, 23 and 28; the last ends at 31, the strip's lower edge.
    for (int y = 3; y < 30; y += 5) {
        p.drawRect(QRectF(5, y, 3, 3));
        p.drawRect(QRectF(24, y, 3, 3));
    }
    // Two frames, the second a step on from the first.
    p.setBrush(QColor(64, 160, 224));
    p.drawRect(QRectF(10, 3, 12, 12));
    p.setBrush(QColor(240, 176, 48));
    p.drawRect(QRectF(10, 17, 12, 12));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(12, 6, 5, 5));
    p.drawEllipse(QRectF(15, 20, 5, 5));
    return pixmap;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addPixmap(FilmStrip(size));
    }
    return icon;
}
