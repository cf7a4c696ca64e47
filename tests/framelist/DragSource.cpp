// A stand-in for a file manager: a small window that, when the mouse is pressed on it, drags
// the files named on the command line as file URLs through the window system's drag and drop.
// Used with xdotool under Xvfb to drop files onto the real program from another process.
//
//   fw_drag_source x y file...   (x, y: where the window shows, top-left)
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class TDragSource : public QLabel {
public:
    explicit TDragSource(QList<QUrl> Urls) : QLabel("drag me"), urls_(std::move(Urls)) {
        setWindowTitle("Drag source");
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        setText(action == Qt::CopyAction ? "dropped" : "not dropped");
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i) {
        urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    }
    TDragSource source(urls);
    source.setGeometry(QString(argv[1]).toInt(), QString(argv[2]).toInt(), 160, 80);
    source.show();
    return app.exec();
}
