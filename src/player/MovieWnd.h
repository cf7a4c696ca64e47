// The movie's own window: the movie file's name as caption, the current frame drawn over the
// client area with its aspect kept (black beside or above and below it, and where there is no
// frame yet). It opens at the video's size, scaled down to fit the screen when larger (never
// up), and closes on Esc and Ctrl+W as on its close button.
#pragma once

#include <QSize>
#include <QWidget>

struct TRgbImage;

class TMovieWnd : public QWidget {
    Q_OBJECT

public:
    // Screen: the room the window may take; empty for the available area of the primary
    // screen.
    TMovieWnd(int VideoWidth, int VideoHeight, const QString& Caption, QSize Screen = {});

    // The client size for a video of the given size on a screen with Room free: the video's own
    // when it fits in nine tenths of the room each way (the rest is for the window's frame and
    // title), else scaled down to fit there with its aspect kept; at least 1 x 1.
    static QSize FittedSize(QSize Video, QSize Room);

    // The image to show (not owned; nullptr or an empty image shows black). Call again, or
    // update(), when its pixels change.
    void SetImage(const TRgbImage* Image);

signals:
    // The user closed the window (it is hidden, not destroyed).
    void Closed();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    const TRgbImage* image_ = nullptr;
};
