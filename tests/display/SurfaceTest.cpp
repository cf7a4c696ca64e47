/*
 * Resizes surfaces and checks pixel by pixel what survives. Mark writes each pixel's position into
 * it, SetSize then changes the size, and the test walks the new area, expecting the old mark where
 * both sizes overlap and TSurface::Background elsewhere. A second test takes an unsized surface
 * through 7x0 to 7x1, where pixels first appear.
 */
#include <gtest/gtest.h>

#include "display/Surface.h"

namespace {

// Marks each pixel with its own position so moved or lost pixels show.
void Mark(TSurface& s) {
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            // Row 2, column 3 becomes 0xFF000203. Marks stay distinct only while x is below 256; a
            // wider case would run into the row's bits.
            s.Bits()[y * s.Width() + x] = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
        }
    }
}

struct ResizeCase {
    int fromW, fromH, toW, toH;
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.fromW << "x" << c.fromH << " -> " << c.toW << "x" << c.toH;
}

class SurfaceResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(SurfaceResize, KeepsPixelsWhereOldAndNewSizesOverlap) {
    const ResizeCase c = GetParam();
    TSurface s;
    s.SetSize(c.fromW, c.fromH);
    Mark(s);
    s.SetSize(c.toW, c.toH);
    // A negative side counts as 0: 5x2 -> -3x4 must end as 0x4, and the loops below then have no
    // pixel to visit.
    ASSERT_EQ(s.Width(), std::max(c.toW, 0));
    ASSERT_EQ(s.Height(), std::max(c.toH, 0));
    EXPECT_EQ(s.Stride(), s.Width() * 4);
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            const std::uint32_t expected =
                (x < c.fromW && y < c.fromH) ? 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x)
                                             : TSurface::Background;
            ASSERT_EQ(s.Pixel(x, y), expected) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Surface, SurfaceResize,
                         ::testing::Values(ResizeCase{4, 3, 4, 3}, ResizeCase{4, 3, 6, 5},
                                           ResizeCase{6, 5, 4, 3}, ResizeCase{6, 3, 3, 6},
                                           ResizeCase{0, 0, 5, 2}, ResizeCase{5, 2, 0, 2},
                                           ResizeCase{5, 2, 5, 0}, ResizeCase{5, 2, -3, 4},
                                           ResizeCase{5, 2, 4, -300}));

TEST(Surface, WithAZeroSideIsEmptyAndHasNoPixels) {
    TSurface s;
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.Bits(), nullptr);
    s.SetSize(7, 0);
    EXPECT_TRUE(s.Empty());
    // The width is kept although the surface is empty.
    EXPECT_EQ(s.Width(), 7);
    EXPECT_EQ(s.Bits(), nullptr);
    s.SetSize(7, 1);
    EXPECT_FALSE(s.Empty());
    EXPECT_NE(s.Bits(), nullptr);
}

} // namespace
