// The preview's widget-free rules on their own: the surface's size against the screen in
// signed 16-bit terms, the centring, rendering without a context or an image, file existence.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "display/DibFixtures.h"
#include "display/PreviewRender.h"

namespace {

// Image sizes are 16-bit and screen sizes plain int, so a row can hold a screen width of 32768
// that the image fields cannot.
struct SizeCase {
    const char* name;
    std::int16_t width, height; // the fields as kept: low 16 bits, signed
    int screenWidth, screenHeight;
    TPreviewSize surface;
};

// GoogleTest finds this overload through the argument's type and prints the row's name in place of
// its raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SurfaceSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SurfaceSize, ScreenOrImage) {
    const SizeCase& c = GetParam();
    const TPreviewSize s = PreviewSurfaceSize(c.width, c.height, c.screenWidth, c.screenHeight);
    EXPECT_EQ(s.Width, c.surface.Width);
    EXPECT_EQ(s.Height, c.surface.Height);
}

// One side too large switches both sides to the screen's: in Wider, 1000 exceeds 640, so the
// height becomes 480 although 300 would fit. An equal size still counts as fitting. A negative
// width gives 0, while a negative height counts by its magnitude; for -32768 that is 32768, which
// a signed 16-bit value cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Preview, SurfaceSize,
    ::testing::Values(
        SizeCase{"Fits", 100, 50, 640, 480, {100, 50}},
        SizeCase{"ScreenSized", 640, 480, 640, 480, {640, 480}},
        SizeCase{"Wider", 1000, 300, 640, 480, {640, 480}},
        SizeCase{"Taller", 300, 1000, 640, 480, {640, 480}},
        SizeCase{"Zero", 0, 0, 640, 480, {0, 0}},
        // A width field of 40000 keeps -25536: no screen is narrower, and the surface is empty.
        SizeCase{"WidthPast16Bits", static_cast<std::int16_t>(40000), 10, 640, 480, {0, 10}},
        // A screen 32768 wide compares as -32768: narrower than any image.
        SizeCase{"ScreenPast16Bits", 100, 50, 32768, 480, {32768, 480}},
        SizeCase{"ScreenAt16BitLimit", 100, 50, 32767, 480, {100, 50}},
        // Top-down images count by the magnitude of their height.
        SizeCase{"TopDown", 100, -50, 640, 480, {100, 50}},
        SizeCase{"TopDownTaller", 100, -500, 640, 480, {640, 480}},
        SizeCase{"TopDownMostNegative", 100, -32768, 640, 480, {640, 480}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
    const char* name;
    int areaWidth, areaHeight, surfaceWidth, surfaceHeight;
    TPreviewPoint at;
};

void PrintTo(const OriginCase& c, std::ostream* os) {
    *os << c.name;
}

class Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origin, CentredTruncatedNotNegative) {
    const OriginCase& c = GetParam();
    const TPreviewPoint p =
        PreviewOrigin(c.areaWidth, c.areaHeight, c.surfaceWidth, c.surfaceHeight);
    EXPECT_EQ(p.X, c.at.X);
    EXPECT_EQ(p.Y, c.at.Y);
}

// The halves are subtracted before truncation: in OddSurface, 120 - 50.5 = 69.5 gives 69, where
// halving 101 as an integer first would give 70. Negative results end at 0, as in Larger with
// 119.5 - 500.
INSTANTIATE_TEST_SUITE_P(Preview, Origin,
                         ::testing::Values(OriginCase{"Odd", 239, 245, 100, 50, {69, 97}},
                                           OriginCase{"Even", 240, 246, 100, 50, {70, 98}},
                                           OriginCase{"OddSurface", 240, 246, 101, 51, {69, 97}},
                                           OriginCase{"HalfBelowZero", 239, 245, 240, 246, {0, 0}},
                                           OriginCase{"Larger", 239, 245, 1000, 300, {0, 0}},
                                           OriginCase{"Empty", 239, 245, 0, 0, {119, 122}},
                                           OriginCase{"NoArea", 0, 0, 10, 10, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An image held in the preview's form, read back from a file made of Picture.
TPreviewImage Held(const TPicture& Picture) {
    // A 24-bit file has no colour table here, so it splits into 14 bytes of file header, 40 of
    // info header (offsets 14 to 53) and pixel data from offset 54 on.
    const TBytes file = BmpFile(RgbDib(Picture, 24));
    TPreviewImage p;
    // The casts keep the low 16 bits, so a Picture must stay below 32768 on each side for the
    // fields to match it.
    p.PreviewWidth = static_cast<std::int16_t>(Picture.Width);
    p.PreviewHeight = static_cast<std::int16_t>(Picture.Height);
    const std::size_t infoSize = 40;
    p.PreviewInfo = std::make_unique<std::uint8_t[]>(infoSize);
    std::copy(file.begin() + 14, file.begin() + 54, p.PreviewInfo.get());
    p.PreviewBitsSize = static_cast<std::int32_t>(file.size() - 54);
    p.PreviewBits = std::make_unique<std::uint8_t[]>(file.size() - 54);
    std::copy(file.begin() + 54, file.end(), p.PreviewBits.get());
    return p;
}

// The 20 by 10 image would fit the screen and resize the surface, so a width still at 3 shows that
// the missing context stops the sizing as well as the drawing.
TEST(RenderPreview, WithoutAContextTheSurfaceIsLeftAlone) {
    TSurface surface;
    surface.SetSize(3, 2);
    surface.Fill(0x445566);
    RenderPreview(nullptr, Held(Pattern(20, 10, {0xFF0000})), surface, 640, 480);
    EXPECT_EQ(surface.Width(), 3);
    EXPECT_EQ(surface.Pixel(2, 1), 0xFF445566u);
}

TEST(RenderPreview, WithoutAnImageTheSurfaceIsResizedButNotDrawn) {
    HDRAWDIB hdd = DrawDibOpen();
    ASSERT_NE(hdd, nullptr);
    TSurface surface;
    surface.SetSize(4, 4);
    surface.Fill(0x445566);
    // Only the size is set; the info and bits blocks stay null, as there is no image to draw.
    TPreviewImage rejected;
    rejected.PreviewWidth = 6;
    rejected.PreviewHeight = 2;
    RenderPreview(hdd, rejected, surface, 640, 480);
    EXPECT_EQ(surface.Width(), 6);
    EXPECT_EQ(surface.Height(), 2);
    // Column 3 lies within both the old 4 by 4 and the new 6 by 2 surface; column 5 exists only in
    // the new one and so starts as background.
    EXPECT_EQ(surface.Pixel(3, 1), 0xFF445566u) << "kept where the sizes overlap";
    EXPECT_EQ(surface.Pixel(5, 1), TSurface::Background);
    DrawDibClose(hdd);
}

TEST(RenderPreview, DrawsTheImageFromTheTopLeft) {
    HDRAWDIB hdd = DrawDibOpen();
    ASSERT_NE(hdd, nullptr);
    const TPicture picture = Pattern(30, 20, {0xFF0000, 0x00FF00, 0x0000FF});
    TSurface surface;
    // The width of 30 exceeds 25, so the surface takes the whole screen size, 25 by 480, and the
    // image covers only its top 20 rows, cut at column 25.
    RenderPreview(hdd, Held(picture), surface, 25, 480); // a screen narrower than the image
    ASSERT_EQ(surface.Width(), 25);
    ASSERT_EQ(surface.Height(), 480);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 25; ++x) {
            ASSERT_EQ(surface.Pixel(x, y) & 0xFFFFFF, picture.At(x, y)) << x << ", " << y;
        }
    }
    // Row 20 is the first one below the image.
    EXPECT_EQ(surface.Pixel(0, 20), TSurface::Background);
    DrawDibClose(hdd);
}

TEST(PreviewFileExists, FilesOfEveryKindButDirectories) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("f.bmp").toStdString();
    std::ofstream(file).put('x');
    const std::string empty = dir.filePath("empty.bmp").toStdString();
    // Braces are needed: with parentheses the line would declare a variable named empty instead of
    // creating the file.
    std::ofstream{empty};
    const std::string fifo = dir.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link's target is never created, so the expected false shows that the check follows links
    // instead of accepting the link itself.
    const std::string link = dir.filePath("dangling").toStdString();
    std::filesystem::create_symlink(dir.filePath("nowhere").toStdString(), link);

    EXPECT_TRUE(PreviewFileExists(file));
    EXPECT_TRUE(PreviewFileExists(empty));
    EXPECT_TRUE(PreviewFileExists(fifo));
    EXPECT_FALSE(PreviewFileExists(dir.path().toStdString()));
    EXPECT_FALSE(PreviewFileExists(dir.filePath("missing.bmp").toStdString()));
    EXPECT_FALSE(PreviewFileExists(link));
    EXPECT_FALSE(PreviewFileExists(""));
}

} // namespace
