// The movie's own window: a client area of the video's size, the movie file's name as caption,
// the current frame stretched over the client area and black where there is no frame yet.
#pragma once

#include <QWidget>

struct TRgbImage;

class TMovieWnd : public QWidget {
    Q_OBJECT

public:
    TMovieWnd(int VideoWidth, int VideoHeight, const QString& Caption);

    // The image to show (not owned; nullptr or an empty image shows black). Call again, or
    // update(), when its pixels change.
    void SetImage(const TRgbImage* Image);

signals:
    // The user closed the window (it is hidden, not destroyed).
    void Closed();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    const TRgbImage* image_ = nullptr;
};
