// The onion skin: a neighbouring frame blended over the preview at an opacity, placed where the
// display area would show it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "display/DibFixtures.h"
#include "display/OnionSkin.h"

namespace {

// Checks that DrawOnionSkin blends a neighbouring frame into a preview surface with the right
// colours and in the right place. Small helpers build opaque pixels and surfaces with varied
// colours, and the expected blend is worked out separately in floating point. DrawOnionSkin
// changes the preview in place, so the tests keep an untouched copy to compare with. The last test
// takes the longer path, rendering bitmap files through RenderOnionFrame before blending them.
std::uint32_t Rgb(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// The shift picks the channel: 16 for red, 8 for green, 0 for blue, matching the layout Rgb
// builds.
int Channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// A surface whose every pixel differs from its neighbours, so a misplaced blend shows.
TSurface Varied(int width, int height, int seed) {
    TSurface s;
    s.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are stored one after another, width pixels each. Red changes with x and green
            // with y: with seed 1, pixel (1, 0) is (38, 3, 7) and pixel (0, 1) is (1, 56, 7).
            s.Bits()[y * width + x] =
                Rgb((x * 37 + seed) % 256, (y * 53 + seed * 3) % 256, (x * y + seed * 7) % 256);
        }
    }
    return s;
}

// The blend worked out in floating point: what the eye gets from Over at Opacity percent.
void ExpectBlend(std::uint32_t got, std::uint32_t under, std::uint32_t over, int opacity) {
    ASSERT_EQ(got >> 24, 0xFFu) << "opaque";
    for (const int shift : {0, 8, 16}) {
        const double want = Channel(under, shift) * (100 - opacity) / 100.0 +
                            Channel(over, shift) * opacity / 100.0;
        // Rounding to the nearest whole value is off by at most a half; the tiny extra absorbs
        // floating-point error when the exact result ends in .5.
        ASSERT_LE(std::abs(Channel(got, shift) - want), 0.5 + 1e-9) << "channel at " << shift;
    }
}

class OnionOpacityTest : public ::testing::TestWithParam<int> {};

TEST_P(OnionOpacityTest, EachPixelIsTheBlendOfTheTwoFrames) {
    const int opacity = GetParam();
    const TSurface under = Varied(17, 9, 1);
    const TSurface over = Varied(17, 9, 90);
    TSurface preview = under;
    // Both frames are 17 x 9, so they are centred alike and pixel (x, y) of one lies on pixel (x,
    // y) of the other.
    DrawOnionSkin(preview, over, 400, 300, opacity);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 17; ++x) {
            ExpectBlend(preview.Pixel(x, y), under.Pixel(x, y), over.Pixel(x, y), opacity);
        }
    }
}

// Includes both ends: 0 must leave the preview as it was and 100 must replace it with the
// neighbour.
INSTANTIATE_TEST_SUITE_P(Opacities, OnionOpacityTest, ::testing::Values(0, 1, 30, 50, 99, 100));

TEST(OnionSkinTest, ThirtyPercentByDefaultRoundedToTheNearest) {
    TSurface preview;
    preview.SetSize(2, 1);
    preview.Fill(Rgb(200, 100, 0));
    TSurface before;
    before.SetSize(2, 1);
    before.Fill(Rgb(0, 100, 255));
    // The opacity is left out here, so the default of 30 applies.
    DrawOnionSkin(preview, before, 2, 1);
    // 200 * .7 = 140; 100 stays; 255 * .3 = 76.5, rounded up.
    EXPECT_EQ(preview.Pixel(0, 0), Rgb(140, 100, 77));
    EXPECT_EQ(preview.Pixel(1, 0), Rgb(140, 100, 77));
}

TEST(OnionSkinTest, OpacityOutsideThePercentsIsBroughtIn) {
    const TSurface under = Varied(4, 4, 3);
    const TSurface over = Varied(4, 4, 70);
    TSurface low = under;
    // -20 counts as 0, so the preview stays the same; 250 below counts as 100, so the preview
    // becomes the neighbour. Both are compared exactly, without rounding slack.
    DrawOnionSkin(low, over, 4, 4, -20);
    TSurface high = under;
    DrawOnionSkin(high, over, 4, 4, 250);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(low.Bits()[i], under.Bits()[i]);
        EXPECT_EQ(high.Bits()[i], over.Bits()[i]);
    }
}

// Sizes are width, then height. An offset is the neighbour's centred position minus the preview's:
// smaller has the preview at (6, 2) and the neighbour at (8, 4), giving (2, 2).
struct PlaceCase {
    const char* what;
    int area[2];
    int preview[2];
    int neighbour[2];
    int dx, dy; // where the neighbour's top-left lands on the preview
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.what;
}

class OnionPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// Frames of other sizes stand where the display area centres them, each on its own.
TEST_P(OnionPlaceTest, TheNeighbourLiesWhereTheDisplayShowsIt) {
    const PlaceCase& c = GetParam();
    const TSurface under = Varied(c.preview[0], c.preview[1], 5);
    const TSurface over = Varied(c.neighbour[0], c.neighbour[1], 111);
    TSurface preview = under;
    DrawOnionSkin(preview, over, c.area[0], c.area[1], 40);
    for (int y = 0; y < c.preview[1]; ++y) {
        for (int x = 0; x < c.preview[0]; ++x) {
            // Turns a preview position into a neighbour position. With dx = -2, preview column 0
            // shows neighbour column 2.
            const int nx = x - c.dx;
            const int ny = y - c.dy;
            if (nx >= 0 && ny >= 0 && nx < c.neighbour[0] && ny < c.neighbour[1]) {
                ExpectBlend(preview.Pixel(x, y), under.Pixel(x, y), over.Pixel(nx, ny), 40);
            } else {
                // Pixels the neighbour does not cover must stay exactly as they were, not be
                // dimmed or blended with black.
                ASSERT_EQ(preview.Pixel(x, y), under.Pixel(x, y)) << x << ", " << y;
            }
        }
    }
}

// In odd sizes the heights are 6 and 3 in an area of 11: the tops are 5 / 2 = 2 and 8 / 2 = 4, so
// dy is 2, whereas halving the difference of the frames would give 1. A frame larger than the area
// starts at 0, not at a negative place, hence 5 and not 10 for the 30 x 30 preview.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OnionPlaceTest,
    ::testing::Values(PlaceCase{"smaller", {20, 10}, {8, 6}, {4, 2}, 2, 2},
                      PlaceCase{"larger", {20, 10}, {8, 6}, {12, 10}, -2, -2},
                      PlaceCase{"odd sizes", {21, 11}, {7, 6}, {4, 3}, 1, 2},
                      PlaceCase{"wider, lower", {40, 40}, {10, 30}, {30, 10}, -10, 10},
                      PlaceCase{"preview larger than the area", {20, 20}, {30, 30}, {10, 10}, 5, 5},
                      PlaceCase{"both larger than the area", {10, 10}, {30, 20}, {40, 40}, 0, 0},
                      PlaceCase{"apart", {100, 100}, {10, 10}, {2, 2}, 4, 4}));

TEST(OnionSkinTest, EmptySurfacesChangeNothing) {
    const TSurface under = Varied(6, 6, 9);
    TSurface preview = under;
    // An empty neighbour adds nothing, and below an empty preview stays empty instead of taking
    // the neighbour's size.
    DrawOnionSkin(preview, TSurface(), 6, 6);
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(preview.Bits()[i], under.Bits()[i]);
    }
    TSurface none;
    DrawOnionSkin(none, under, 6, 6);
    EXPECT_TRUE(none.Empty());
}

TEST(OnionSkinTest, TheFrameAfterLiesOverTheFrameBefore) {
    const TSurface current = Varied(5, 5, 2);
    const TSurface before = Varied(5, 5, 60);
    const TSurface after = Varied(5, 5, 160);
    TSurface preview = current;
    DrawOnionSkin(preview, before, 5, 5);
    // Keeps the result of the first blend, because the second works on that and not on the current
    // frame. The final shares are 49% current, 21% before and 30% after, so swapping the two calls
    // would change the picture.
    TSurface once = preview;
    DrawOnionSkin(preview, after, 5, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            ExpectBlend(preview.Pixel(x, y), once.Pixel(x, y), after.Pixel(x, y), 30);
        }
    }
}

// From files, as the window does it: each frame drawn by the preview's rules, then blended.
TEST(OnionSkinTest, FramesReadFromFilesBlendWhereTheDisplayShowsThem) {
    const TTempDir dir;
    const TPicture current = Pattern(8, 6, {0x102030, 0xF0E0D0, 0x808080, 0x00FF7F});
    const TPicture before = Pattern(4, 2, {0xFF0000, 0x0000FF, 0x33CC99});
    const std::string currentFile = dir.Write("b.bmp", BmpFile(RgbDib(current, 24)));
    const std::string beforeFile = dir.Write("a.bmp", BmpFile(RgbDib(before, 24)));
    HDRAWDIB context = DrawDibOpen();
    ASSERT_NE(context, nullptr);
    TSurface preview;
    TSurface neighbour;
    ASSERT_TRUE(RenderOnionFrame(context, currentFile, 1600, 1000, preview));
    ASSERT_TRUE(RenderOnionFrame(context, beforeFile, 1600, 1000, neighbour));
    DrawOnionSkin(preview, neighbour, 100, 50);
    // Centred in 100 x 50: the 8 x 6 frame at (46, 22), the 4 x 2 one at (48, 24).
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The pattern's colours carry no alpha, so the opaque byte is added before comparing
            // with surface pixels.
            const std::uint32_t under = 0xFF000000u | current.At(x, y);
            // The smaller frame starts 48 - 46 = 2 columns and 24 - 22 = 2 rows in, so it covers
            // columns 2 to 5 and rows 2 to 3.
            const bool covered = x >= 2 && x < 6 && y >= 2 && y < 4;
            if (covered) {
                ExpectBlend(preview.Pixel(x, y), under, 0xFF000000u | before.At(x - 2, y - 2), 30);
            } else {
                ASSERT_EQ(preview.Pixel(x, y), under) << x << ", " << y;
            }
        }
    }
    // The neighbour still holds the frame read earlier, so a failed read has to empty it;
    // otherwise a stale frame could be blended.
    EXPECT_FALSE(
        RenderOnionFrame(context, (dir.Path() / "missing.bmp").string(), 1600, 1000, neighbour));
    EXPECT_TRUE(neighbour.Empty());
    // The name ends in .bmp but the content is plain text, so the refusal must come from reading
    // the data.
    const std::string text = dir.Write("notes.bmp", TBytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(RenderOnionFrame(context, text, 1600, 1000, neighbour));
    EXPECT_TRUE(neighbour.Empty());
    DrawDibClose(context);
}

} // namespace
