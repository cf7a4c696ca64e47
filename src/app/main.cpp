#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flickwright");
    QMainWindow window;
    window.setWindowTitle("Flickwright");
    window.resize(640, 400);
    window.show();
    return app.exec();
}
