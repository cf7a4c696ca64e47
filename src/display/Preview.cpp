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
    // In the screen's own pixels, which the surface holds one to one.
    return screen != nullptr ? screen->geometry().size() * screen->devicePixelRatio() : QSize(0, 0);
}

void SetScreenSizeSource(TScreenSizeSource Source) {
    InstalledSource() = std::move(Source);
}

void PaintPreview(QPainter& Canvas, TPreviewPoint At, const TSurface& Surface, qreal Ratio) {
    if (Surface.Empty()) {
        return;
    }
    // The surface's pixels are already laid out as RGB32: wrapped, not copied.
    QImage image(reinterpret_cast<const uchar*>(Surface.Bits()), Surface.Width(), Surface.Height(),
                 Surface.Stride(), QImage::Format_RGB32);
    image.setDevicePixelRatio(Ratio);
    Canvas.drawImage(QPointF(At.X / Ratio, At.Y / Ratio), image);
}
