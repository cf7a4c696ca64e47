// At a device pixel ratio of 2 the window draws at the screen's own resolution: the preview
// shows one frame pixel per screen pixel, fitted frames and thumbnails are made at the finer
// size, and the tiles' text is drawn with the screen's pixels, not enlarged from coarser ones.
#include <QStatusBar>
#include <chrono>
#include <thread>

#include "PreviewFixture.h"
#include "display/PixelProbe.h"
#include "display/PreviewRender.h"

namespace {

// Before the application object exists: every window of this program is scaled by 2.
const bool Scaled = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

// One-pixel squares of two colours: enlarged, they would come in blocks of four.
TPicture Checkers(int Width, int Height) {
    TPicture p{Width, Height, {}};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            p.Pixels.push_back((x + y) % 2 == 0 ? 0xFF0000 : 0x0000FF);
        }
    }
    return p;
}

std::uint32_t Rgb(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) & 0xFFFFFF;
}

// Whether any 2 x 2 block at even coordinates inside Area holds two different pixels: a
// picture drawn at half the resolution and enlarged has none.
bool FinerThanHalf(const QImage& Image, const QRect& Area) {
    for (int y = Area.top() & ~1; y + 1 <= Area.bottom(); y += 2) {
        for (int x = Area.left() & ~1; x + 1 <= Area.right(); x += 2) {
            const QRgb a = Image.pixel(x, y);
            if (Image.pixel(x + 1, y) != a || Image.pixel(x, y + 1) != a ||
                Image.pixel(x + 1, y + 1) != a) {
                return true;
            }
        }
    }
    return false;
}

class HiDpiTest : public PreviewTest {
protected:
    HiDpiTest() { Settle(); }
    static bool WaitFor(const std::function<bool()>& Done) {
        // A safety net only: a loaded machine under the sanitizers may take a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Done();
    }
    // The display area in the screen's pixels.
    QImage DevicePanel() {
        const QPixmap shot = wnd.DPanel->grab();
        EXPECT_EQ(shot.devicePixelRatio(), 2.0);
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(HiDpiTest, TheWindowIsScaled) {
    ASSERT_TRUE(Scaled);
    EXPECT_EQ(wnd.devicePixelRatioF(), 2.0);
    EXPECT_EQ(wnd.DPanelPixels(), wnd.DPanel->size() * 2);
}

TEST_F(HiDpiTest, ThePreviewShowsOneFramePixelPerScreenPixel) {
    const TPicture frame = Checkers(40, 30);
    Add(Write("checkers.bmp", Bmp24(frame)));
    Click(0);
    Settle();
    const QImage panel = DevicePanel();
    ASSERT_EQ(panel.size(), wnd.DPanel->size() * 2);
    const TPreviewPoint at = PreviewOrigin(panel.width(), panel.height(), 40, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(Rgb(panel, at.X + x, at.Y + y), frame.At(x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(Rgb(panel, at.X - 1, at.Y), 0u);
    EXPECT_EQ(Rgb(panel, at.X + 40, at.Y + 29), 0u);
}

TEST_F(HiDpiTest, AFittedFrameIsMadeAtTheScreensResolution) {
    const TPicture frame = Checkers(1920, 1080);
    Add(Write("large.bmp", Bmp24(frame)));
    wnd.FitPreviewChk->Click();
    Click(0);
    Settle();
    const QSize area = wnd.DPanel->size() * 2;
    EXPECT_EQ(wnd.FittedPreview.Width(), area.width()) << "fills the width in screen pixels";
    const QImage panel = DevicePanel();
    const int top = (area.height() - wnd.FittedPreview.Height()) / 2;
    EXPECT_NE(Rgb(panel, 0, top + 5), 0u);
    EXPECT_NE(Rgb(panel, area.width() - 1, top + 5), 0u);
    EXPECT_EQ(Rgb(panel, area.width() / 2, top - 2), 0u);
}

TEST_F(HiDpiTest, TilesAndThumbnailsAreDrawnWithTheScreensPixels) {
    Add(Write("checkers.bmp", Bmp24(Checkers(128, 96))));
    wnd.ThumbnailsChk->Click();
    ASSERT_NE(wnd.Thumbnails, nullptr);
    EXPECT_EQ(wnd.Thumbnails->Width(), 128);
    EXPECT_EQ(wnd.Thumbnails->Height(), 96);
    const auto shot = [&] {
        Settle();
        wnd.Listbox1->viewport()->repaint();
        const QPixmap pixmap = wnd.Listbox1->viewport()->grab();
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
        return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The thumbnail: 128 x 96 screen pixels, 1:1, in the 64 x 48 box of the tile.
    const QRect tile = wnd.Listbox1->ItemRect(0);
    const QRect box(2 * 8, 2 * (tile.top() + 6), 128, 96);
    ASSERT_TRUE(
        WaitFor([&] { return Rgb(shot(), box.center().x(), box.center().y()) != 0x808080; }));
    const QImage image = shot();
    EXPECT_TRUE(FinerThanHalf(image, box.adjusted(4, 4, -4, -4)));
    EXPECT_NE(Rgb(image, box.left() + 10, box.top() + 10),
              Rgb(image, box.left() + 11, box.top() + 10));

    // The name's glyphs.
    const QRect device(tile.topLeft() * 2, tile.size() * 2);
    const QRect ink = InkBox(image, device, IsMaroonInk);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(FinerThanHalf(image, ink));
}

} // namespace
