#include "display/Preview.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <utility>

namespace {

TScreenSizeSource& InstalledSource() {
    static TScreenSizeSource source;
    return source;
}

} // namespace

QSize ScreenSize() {
    if (InstalledSource()) {
        return InstalledSource()();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}

void SetScreenSizeSource(TScreenSizeSource Source) {
    InstalledSource() = std::move(Source);
}

void PaintPreview(QPainter& Canvas, TPreviewPoint At, const TSurface& Surface) {
    if (Surface.Empty()) {
        return;
    }
    // The surface's pixels are already laid out as RGB32: wrapped, not copied.
    const QImage image(reinterpret_cast<const uchar*>(Surface.Bits()), Surface.Width(),
                       Surface.Height(), Surface.Stride(), QImage::Format_RGB32);
    Canvas.drawImage(QPoint(At.X, At.Y), image);
}
