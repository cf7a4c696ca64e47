#include "player/MovieWnd.h"

#include "player/FrameConverter.h"

#include <QCloseEvent>
#include <QImage>
#include <QPainter>

#include <algorithm>

TMovieWnd::TMovieWnd(int VideoWidth, int VideoHeight, const QString& Caption) {
    setWindowTitle(Caption);
    // The movie shows beside the main window, which keeps the keyboard (F9 builds again).
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Every pixel is painted each time, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(std::max(VideoWidth, 1), std::max(VideoHeight, 1));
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
    painter.drawImage(rect(), frame);
}

void TMovieWnd::closeEvent(QCloseEvent* Event) {
    Event->accept();
    emit Closed();
}
