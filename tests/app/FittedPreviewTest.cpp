// The fitted preview of a large JPEG is read at a reduced size (the decoder's own reduction),
// enough for the area; the status line still gives the frame's own size, and the preview at
// full size (Fit Preview off, or a frame no larger than the area) is the whole frame as before.
#include <QImage>
#include <QLabel>

#include "PreviewFixture.h"
#include "app/MenuItem.h"
#include "display/FrameBox.h"

namespace {

// Quarters of four colours, red, green, blue and yellow from the top-left, as a JPEG.
std::string WriteQuarters(const QTemporaryDir& Dir, const QString& Name, int Width, int Height) {
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const bool right = x >= Width / 2;
            row[x] = y < Height / 2 ? (right ? 0xFF00FF00 : 0xFFFF0000)
                                    : (right ? 0xFFFFFF00 : 0xFF0000FF);
        }
    }
    const QString path = Dir.filePath(Name);
    EXPECT_TRUE(image.save(path, "JPG", 95));
    return path.toStdString();
}

int Channel(std::uint32_t Pixel, int Shift) {
    return static_cast<int>(Pixel >> Shift & 255);
}

// Every pixel of a and b within Tolerance on each channel; with Edge, those within Edge pixels of
// the quarters' borders are left out (scaled from another size, a border blends otherwise).
std::string Near(const TSurface& a, const TSurface& b, int Tolerance, int Edge = 0) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return "sizes differ";
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (Edge > 0 &&
                (std::abs(x - a.Width() / 2) <= Edge || std::abs(y - a.Height() / 2) <= Edge)) {
                continue;
            }
            for (int shift : {0, 8, 16}) {
                if (std::abs(Channel(a.Pixel(x, y), shift) - Channel(b.Pixel(x, y), shift)) >
                    Tolerance) {
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
    }
    return {};
}

class FittedPreview : public PreviewTest {
protected:
    void FitOn() {
        if (!wnd.FitPreview) {
            wnd.FitPreviewChk->Click();
            turnedOn = true;
        }
    }
    ~FittedPreview() override {
        if (wnd.FitPreview && turnedOn) {
            wnd.FitPreviewChk->Click(); // remembered between runs
        }
    }
    // The frame read whole and fitted into Width x Height, as the preview fitted it before.
    TSurface FittedWhole(const std::string& Name, int Width, int Height) {
        TPreviewImage whole;
        EXPECT_TRUE(ReadPreviewBlocks(Name, whole));
        TFrameBox box;
        TSurface out;
        EXPECT_EQ(box.Draw(whole, Width, Height, true, out), TDibStatus::Ok);
        return out;
    }
    bool turnedOn = false;
};

TEST_F(FittedPreview, ALargeJpegIsReadReducedAndLooksAsFittedFromTheWhole) {
    const std::string name = WriteQuarters(dir, "big.jpg", 1600, 1200);
    Add(name);
    FitOn();
    Click(0);
    Settle();
    // 1600 x 1200 into 239 x 245 is 239 x 179: a quarter (400 x 300) covers it.
    EXPECT_TRUE(wnd.PreviewImage.Reduced);
    EXPECT_EQ(wnd.PreviewImage.PreviewWidth, 1600);
    EXPECT_EQ(wnd.PreviewImage.PreviewHeight, 1200);
    EXPECT_LT(wnd.PreviewImage.PreviewBitsSize, 400 * 300 * 3 + 300 * 4);
    ASSERT_EQ(wnd.FittedPreview.Width(), 239);
    ASSERT_EQ(wnd.FittedPreview.Height(), 179);
    EXPECT_EQ(Near(wnd.FittedPreview, FittedWhole(name, 239, 245), 12, 2), "");
    auto* line = wnd.findChild<QLabel*>("StatusLine");
    EXPECT_TRUE(line->text().contains("frame 1: 1600 x 1200, JPEG")) << line->text().toStdString();
}

TEST_F(FittedPreview, FitPreviewOffShowsTheWholeFrameOneToOneAsBefore) {
    const std::string name = WriteQuarters(dir, "big.jpg", 1600, 1200);
    Add(name);
    Click(0); // Fit Preview off: read whole
    Settle();
    ASSERT_FALSE(wnd.PreviewImage.Reduced);
    const QImage before = Panel();
    const TSurface surface = wnd.PreviewBitmap;

    // On, another entry and back, then off again: the same pixels as at first.
    Add(WriteQuarters(dir, "other.jpg", 800, 600));
    FitOn();
    Click(1);
    Click(0);
    Settle();
    ASSERT_TRUE(wnd.PreviewImage.Reduced);
    wnd.FitPreviewChk->Click();
    turnedOn = false;
    Settle();
    EXPECT_FALSE(wnd.PreviewImage.Reduced) << "read again whole";
    EXPECT_TRUE(wnd.FittedPreview.Empty());
    EXPECT_EQ(wnd.PreviewImage.PreviewWidth, 1600);
    ASSERT_EQ(wnd.PreviewBitmap.Width(), surface.Width());
    ASSERT_EQ(wnd.PreviewBitmap.Height(), surface.Height());
    EXPECT_EQ(Near(wnd.PreviewBitmap, surface, 0), "");
    EXPECT_EQ(Panel(), before);
}

TEST_F(FittedPreview, AGrownAreaIsServedByReadingAgainAndAFrameThatFitsComesWhole) {
    const std::string name = WriteQuarters(dir, "big.jpg", 1600, 1200);
    Add(name);
    FitOn();
    Click(0);
    Settle();
    ASSERT_TRUE(wnd.PreviewImage.Reduced);
    // 1600 x 1200 into 700 x 600 is 700 x 525: a quarter no longer covers it, a half does.
    SetArea({700, 600});
    Settle();
    EXPECT_TRUE(wnd.PreviewImage.Reduced);
    ASSERT_EQ(wnd.FittedPreview.Width(), 700);
    ASSERT_EQ(wnd.FittedPreview.Height(), 525);
    EXPECT_GE(wnd.PreviewImage.PreviewBitsSize, 800 * 600 * 3);
    EXPECT_EQ(Near(wnd.FittedPreview, FittedWhole(name, 700, 600), 12, 2), "");

    // A frame no larger than the area, fitted or not, is the whole frame 1:1.
    const std::string small = WriteQuarters(dir, "small.jpg", 300, 200);
    Add(small);
    Click(1);
    Settle();
    EXPECT_FALSE(wnd.PreviewImage.Reduced);
    EXPECT_TRUE(wnd.FittedPreview.Empty());
    TPreviewImage whole;
    ASSERT_TRUE(ReadPreviewBlocks(small, whole));
    ASSERT_EQ(wnd.PreviewImage.PreviewBitsSize, whole.PreviewBitsSize);
    EXPECT_EQ(std::memcmp(wnd.PreviewImage.PreviewBits.get(), whole.PreviewBits.get(),
                          static_cast<std::size_t>(whole.PreviewBitsSize)),
              0);
}

} // namespace
