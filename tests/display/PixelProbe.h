// Pixel tests for drawn list entries: exact colours, and the box that a text colour's pixels
// (antialiased onto silver) cover.
#pragma once

#include <QImage>
#include <QRect>
#include <functional>

inline bool IsRgb(const QImage& Image, int X, int Y, int R, int G, int B) {
    const QColor c = Image.pixelColor(X, Y);
    return c.red() == R && c.green() == G && c.blue() == B;
}

// Navy on silver: blue clearly above red and green.
inline bool IsNavyInk(QColor c) {
    return c.blue() > c.red() + 24 && c.blue() > c.green() + 24;
}
// Maroon on silver: red clearly above green and blue.
inline bool IsMaroonInk(QColor c) {
    return c.red() > c.green() + 24 && c.red() > c.blue() + 24;
}

// The bounding box of the pixels inside Area that pass Test (empty when none do).
inline QRect InkBox(const QImage& Image, const QRect& Area,
                    const std::function<bool(QColor)>& Test) {
    QRect box;
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        for (int x = Area.left(); x <= Area.right(); ++x) {
            if (Test(Image.pixelColor(x, y))) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}
