// The main window with a screen of known size, bitmap files made in a temporary folder, real
// clicks on the list's entries, and what the display area shows and repaints.
#pragma once

#include <QImage>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/DibFixtures.h"
#include "display/ListBox.h"
#include "display/Preview.h"

// Colours without black, so an image stands out from the display area's background.
inline const std::vector<std::uint32_t> Bright = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                                  0x00FFFF, 0xFF00FF, 0x808080, 0xFFFFFF};

// A 24-bit bitmap file of the picture.
inline TBytes Bmp24(const TPicture& Picture) {
    return BmpFile(RgbDib(Picture, 24));
}

// Records the rectangle of every paint event the watched widget gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* Watched) { Watched->installEventFilter(this); }
    std::vector<QRect> Rects;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            Rects.push_back(static_cast<QPaintEvent*>(Event)->rect());
        }
        return false;
    }
};

class PreviewTest : public WindowTest {
protected:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;

    PreviewTest() {
        SetScreenSizeSource([this] { return screen; });
        EXPECT_TRUE(dir.isValid());
        SetArea({239, 245}); // the display area's size as designed
    }
    ~PreviewTest() override { SetScreenSizeSource({}); }

    // Writes a file into the temporary folder and gives its full name.
    std::string Write(const std::string& Name, const TBytes& Bytes) const {
        const std::string path = dir.filePath(QString::fromStdString(Name)).toStdString();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Bytes.data()),
                  static_cast<std::streamsize>(Bytes.size()));
        return path;
    }

    // Appends an entry to the frame list, as a drop does.
    int Add(const std::string& Name, int32_t Duration = 1) {
        wnd.Document.AddDurations({Duration});
        wnd.Document.PutNames(wnd.Document.Count(), {Name});
        return wnd.Document.Count() - 1;
    }

    // Clicks entry Index with the mouse, as the user does.
    void Click(int Index) {
        wnd.Listbox1->scrollTo(wnd.Listbox1->model()->index(Index, 0));
        QTest::mouseClick(wnd.Listbox1->viewport(), Qt::LeftButton, {},
                          wnd.Listbox1->ItemRect(Index).center());
        ASSERT_EQ(wnd.Listbox1->ItemIndex(), Index);
    }

    // Sizes the window so that the display area, which fills what the list leaves, gets Size.
    void SetArea(QSize Size) {
        for (int i = 0; i < 3 && wnd.DPanel->size() != Size; ++i) {
            Settle();
            wnd.resize(wnd.size() + Size - wnd.DPanel->size());
            Settle();
        }
        ASSERT_EQ(wnd.DPanel->size(), Size);
    }

    // Lets pending repaints happen.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // What the display area shows now, as 0x00RRGGBB pixels.
    QImage Panel() const {
        return wnd.DPanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Empty when the panel shows Picture with its top-left at At, clipped to the panel, and
    // black everywhere else; else the first pixel that differs.
    static std::string Shows(const QImage& Panel, const TPicture& Picture, QPoint At) {
        const QRect image(At, QSize(Picture.Width, Picture.Height));
        for (int y = 0; y < Panel.height(); ++y) {
            for (int x = 0; x < Panel.width(); ++x) {
                const std::uint32_t want =
                    image.contains(x, y) ? Picture.At(x - At.x(), y - At.y()) : 0;
                const std::uint32_t got = Panel.pixel(x, y) & 0xFFFFFF;
                if (got != want) {
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                           std::to_string(got) + ", expected " + std::to_string(want);
                }
            }
        }
        return {};
    }

    QSize screen{ScreenWidth, ScreenHeight};
    QTemporaryDir dir;
};
