#include "player/MovieWnd.h"

#include "player/FrameConverter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

TMovieWnd::TMovieWnd(int VideoWidth, int VideoHeight, const QString& Caption, QSize Screen) {
    setWindowTitle(Caption);
    // The movie shows beside the main window, which keeps the keyboard (F9 builds again).
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Every pixel is painted each time, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (Screen.isEmpty()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        Screen = screen != nullptr ? screen->availableGeometry().size() : QSize();
    }
    resize(FittedSize(QSize(VideoWidth, VideoHeight), Screen));
}

void TMovieWnd::keyPressEvent(QKeyEvent* Event) {
    // Once the user has brought the window forward, the keys close it as its button does.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    if ((Event->key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
        (Event->key() == Qt::Key_W && mods == Qt::ControlModifier)) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

QSize TMovieWnd::FittedSize(QSize Video, QSize Room) {
    const QSize video(std::max(Video.width(), 1), std::max(Video.height(), 1));
    const QSize room = Room * 9 / 10;
    if (room.isEmpty() || (video.width() <= room.width() && video.height() <= room.height())) {
        return video;
    }
    const double scale =
        std::min(double(room.width()) / video.width(), double(room.height()) / video.height());
    return {std::max(1, static_cast<int>(std::lround(video.width() * scale))),
            std::max(1, static_cast<int>(std::lround(video.height() * scale)))};
}

void TMovieWnd::SetImage(const TRgbImage* Image) {
    image_ = Image;
    update();
}

void TMovieWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_ == nullptr || image_->Empty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The image wraps the frame's pixels; nothing is copied.
    const QImage frame(reinterpret_cast<const uchar*>(image_->Pixels.data()), image_->Width,
                       image_->Height, image_->Width * 4, QImage::Format_RGB32);
    // The largest rectangle of the frame's shape that the window holds, centred.
    const QSize shown = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       shown);
    const QRegion around = QRegion(rect()).subtracted(target);
    for (const QRect& r : around) {
        painter.fillRect(r, Qt::black);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

void TMovieWnd::closeEvent(QCloseEvent* Event) {
    Event->accept();
    emit Closed();
}
