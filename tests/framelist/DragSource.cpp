// A stand-in for a file manager: a small window that, when the mouse is pressed on it, drags
// the files named on the command line as file URLs through the window system's drag and drop,
// each name's bytes percent-encoded as they are (bad\xff\xfe.bmp too), as file managers send them.
// Used with xdotool under Xvfb to drop files onto the real program from another process.
//
//   fw_drag_source x y file...   (x, y: where the window shows, top-left)
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

namespace {

class TDragSource : public QLabel {
public:
    explicit TDragSource(QByteArray UriList) : QLabel("drag me"), uriList_(std::move(UriList)) {
        setWindowTitle("Drag source");
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("text/uri-list"), uriList_);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        setText(action == Qt::CopyAction ? "dropped" : "not dropped");
    }

private:
    QByteArray uriList_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        return 2;
    }
    QByteArray uriList;
    for (int i = 3; i < argc; ++i) {
        uriList += "file://" + QByteArray(argv[i]).toPercentEncoding("/") + "\r\n";
    }
    TDragSource source(uriList);
    source.setGeometry(QString(argv[1]).toInt(), QString(argv[2]).toInt(), 160, 80);
    source.show();
    return app.exec();
}
