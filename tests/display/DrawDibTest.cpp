/*
 * Checks drawing of DIBs onto a surface through a DrawDib context: where the pixels land, which
 * depths come out right, and what is refused. The fixture opens a context before each test and
 * closes it afterwards, and the tests build a DIB and pass it with the context to Draw. Placement
 * and refusal tests first fill the surface with a marker colour, so a pixel written outside the
 * image or by a refused call shows up. The tests after the refusals look at the status the context
 * keeps and at palette realizing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "DibFixtures.h"
#include "display/DrawDib.h"

namespace {

// None of the values from Colours() equals this one, so a pixel left alone can't be mistaken for a
// drawn one.
constexpr std::uint32_t Untouched = 0x00123456;

// The 37 values are all different and need an 8-bit table, being too many for 4 bits. They start
// 0x203040, 0x273B53, 0x2E4666.
std::vector<std::uint32_t> Colours() {
    std::vector<std::uint32_t> c;
    for (int i = 0; i < 37; ++i) {
        // The mask keeps the top byte clear once the sum passes 24 bits: i = 32 gives 0x10192A0,
        // which becomes 0x0192A0.
        c.push_back(static_cast<std::uint32_t>(i * 0x070B13 + 0x203040) & 0xFFFFFF);
    }
    return c;
}

// Draws a DIB the way the preview does, from exactly sized heap blocks.
bool Draw(HDRAWDIB hdd, TSurface& surface, const TDibBlocks& dib, int x = 0, int y = 0,
          int dxDst = -1, int dyDst = -1, int dxSrc = -1, int dySrc = -1) {
    // The vectors themselves would not do: after a pop_back or a shrinking resize the cut bytes
    // still lie in the vector's own memory, where reading too far could go unnoticed.
    std::unique_ptr<std::uint8_t[]> info(new std::uint8_t[dib.Info.size()]);
    std::unique_ptr<std::uint8_t[]> bits(new std::uint8_t[dib.Bits.size()]);
    std::copy(dib.Info.begin(), dib.Info.end(), info.get());
    std::copy(dib.Bits.begin(), dib.Bits.end(), bits.get());
    // The two zeros are the source's left and top. Sizes left at -1 ask for the image's own size.
    return DrawDibDraw(hdd, surface, x, y, dxDst, dyDst, info.get(), dib.Info.size(), bits.get(),
                       dib.Bits.size(), 0, 0, dxSrc, dySrc, DDF_BACKGROUNDPAL);
}

class DrawDib : public ::testing::Test {
protected:
    void SetUp() override {
        hdd = DrawDibOpen();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // context by accident.
        ASSERT_NE(hdd, nullptr);
    }
    void TearDown() override { EXPECT_TRUE(DrawDibClose(hdd)); }
    HDRAWDIB hdd = nullptr;
};

// ---- placement and clipping ----

struct PlaceCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // x and y are where the image's top left corner goes on the surface; they may be negative.
    int imageW, imageH, surfaceW, surfaceH, x, y;
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

// Each placement at 8 bits and at 32 bits whose fourth bytes are set, which the decoder gives as
// a picture of the surface's own format: a conversion between equal formats must still stop at
// the image's width.
class DrawDibPlacement : public DrawDib,
                         public ::testing::WithParamInterface<std::tuple<PlaceCase, int>> {};

TEST_P(DrawDibPlacement, DrawsAtItsOwnSizeClippedAndLeavesTheRest) {
    const auto& [c, bitCount] = GetParam();
    const TPicture pic = Pattern(c.imageW, c.imageH, Colours());
    TSurface surface;
    surface.SetSize(c.surfaceW, c.surfaceH);
    surface.Fill(Untouched);
    ASSERT_TRUE(Draw(hdd, surface, bitCount == 8 ? IndexedDib(pic, 8) : RgbDib(pic, 32), c.x, c.y));
    for (int y = 0; y < c.surfaceH; ++y) {
        for (int x = 0; x < c.surfaceW; ++x) {
            // Surface position turned back into image position. For offsetClipped, a 9x6 image at
            // 5,4, surface pixel 10,6 must show image pixel 5,2; for negativeOffset, surface pixel
            // 0,0 shows image pixel 3,2.
            const int ix = x - c.x, iy = y - c.y;
            const bool inside = ix >= 0 && iy >= 0 && ix < c.imageW && iy < c.imageH;
            // At does no bounds check, so it may be called only when inside is true. The surface
            // is expected to be opaque everywhere, filled parts included. ASSERT ends the test at
            // the first wrong pixel, where EXPECT could report hundreds of thousands.
            ASSERT_EQ(surface.Pixel(x, y), 0xFF000000u | (inside ? pic.At(ix, iy) : Untouched))
                << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    DrawDib, DrawDibPlacement,
    ::testing::Combine(
        ::testing::Values(PlaceCase{"sameSize", 11, 7, 11, 7, 0, 0},
                          PlaceCase{"smallerThanSurface", 5, 3, 11, 7, 0, 0},
                          PlaceCase{"widerThanSurface", 20, 5, 11, 7, 0, 0},
                          PlaceCase{"tallerThanSurface", 5, 20, 11, 7, 0, 0},
                          PlaceCase{"oneColumn", 1, 9, 40, 7, 0, 0},
                          // The image wider than the screen: its left columns in the top rows.
                          PlaceCase{"1000x300On640x480", 1000, 300, 640, 480, 0, 0},
                          PlaceCase{"offset", 5, 3, 11, 7, 4, 2},
                          PlaceCase{"offsetClipped", 9, 6, 11, 7, 5, 4},
                          PlaceCase{"negativeOffset", 9, 6, 11, 7, -3, -2}),
        ::testing::Values(8, 32)),
    [](const auto& info) {
        // Both parts are needed for a unique name, as each placement runs at two depths:
        // offset_8bit and offset_32bit.
        return std::get<0>(info.param).name + "_" + std::to_string(std::get<1>(info.param)) + "bit";
    });

TEST_F(DrawDib, DrawsEveryDepthAsTheDecoderDecodesIt) {
    // Black and white fit a 1-bit table and survive 5-6-5 unchanged, so one expected picture
    // serves all the depths without rounding.
    const TPicture pic = Pattern(9, 5, {0x000000, 0xFFFFFF});
    for (const TDibBlocks& dib :
         {IndexedDib(pic, 1), IndexedDib(pic, 4, false, BI_RLE4), IndexedDib(pic, 8, true),
          RgbDib(pic, 24), RgbDib(pic, 32), RgbDib(pic, 16, true, true)}) {
        TSurface surface;
        surface.SetSize(9, 5);
        ASSERT_TRUE(Draw(hdd, surface, dib));
        // SurfacePicture drops the alpha byte, so this comparison can't notice a wrong one; the
        // next check is there for that.
        EXPECT_EQ(Difference(pic, SurfacePicture(surface)), "");
        EXPECT_EQ(surface.Pixel(0, 0) >> 24, 0xFFu); // opaque, also for 32-bit junk bytes
    }
}

// ---- what it does not draw ----

struct RefuseCase {
    std::string name;
    // Gets the DIB by reference so that a case can damage it before drawing, and returns what the
    // draw returned, which must be false.
    std::function<bool(HDRAWDIB, TSurface&, TDibBlocks&)> draw;
};

void PrintTo(const RefuseCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawDibRefusal : public DrawDib, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(DrawDibRefusal, LeavesTheSurfaceAsItWas) {
    TDibBlocks dib = IndexedDib(Pattern(6, 4, Colours()), 8);
    TSurface surface;
    surface.SetSize(8, 6);
    surface.Fill(Untouched);
    EXPECT_FALSE(GetParam().draw(hdd, surface, dib));
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            ASSERT_EQ(surface.Pixel(x, y), 0xFF000000u | Untouched);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DrawDib, DrawDibRefusal,
                         ::testing::Values(RefuseCase{"noContext",
                                                      [](HDRAWDIB, TSurface& s, TDibBlocks& d) {
                                                          return Draw(nullptr, s, d);
                                                      }},
                                           RefuseCase{"shortPixels",
                                                      [](HDRAWDIB h, TSurface& s, TDibBlocks& d) {
                                                          // One byte short is enough for a refusal, even
                                                          // though six 8-bit pixels are padded to a row of
                                                          // eight bytes and the last byte holds no pixel.
                                                          d.Bits.pop_back();
                                                          return Draw(h, s, d);
                                                      }},
                                           RefuseCase{"shortTable",
                                                      [](HDRAWDIB h, TSurface& s, TDibBlocks& d) {
                                                          // Keeps the 40-byte header and 100 bytes of table,
                                                          // which is 25 entries of four bytes. With a
                                                          // used-colour count of 0, an 8-bit DIB calls for 256
                                                          // entries, or 1024 bytes.
                                                          d.Info.resize(40 + 100);
                                                          return Draw(h, s, d);
                                                      }},
                                           RefuseCase{"stretched",
                                                      [](HDRAWDIB h, TSurface& s, TDibBlocks& d) {
                                                          // Twice the image's 6x4 in both directions.
                                                          return Draw(h, s, d, 0, 0, 12, 8);
                                                      }},
                                           RefuseCase{"partOfTheSource",
                                                      [](HDRAWDIB h, TSurface& s, TDibBlocks& d) {
                                                          return Draw(h, s, d, 0, 0, -1, -1, 3, 2);
                                                      }},
                                           RefuseCase{"missesTheSurface",
                                                      [](HDRAWDIB h, TSurface& s, TDibBlocks& d) {
                                                          // The surface is 8 wide, so its last column is 7 and
                                                          // an image starting at 8 lies wholly outside.
                                                          return Draw(h, s, d, 8, 0);
                                                      }},
                                           RefuseCase{"emptySurface",
                                                      [](HDRAWDIB h, TSurface& s, TDibBlocks& d) {
                                                          TSurface empty;
                                                          empty.SetSize(5, 0);
                                                          // The draw goes to the local surface, not to s. The
                                                          // second half makes the case fail if s, which the
                                                          // caller then checks pixel by pixel, has become
                                                          // empty.
                                                          return Draw(h, empty, d) || s.Empty();
                                                      }}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DrawDib, KeepsTheDecodersReasonForARefusal) {
    TDibBlocks dib = IndexedDib(Pattern(6, 4, Colours()), 8);
    TSurface surface;
    surface.SetSize(6, 4);
    // Drawing the intact DIB first shows that the header change below is the only cause of the
    // refusal, and that the status moves on from Ok.
    ASSERT_TRUE(Draw(hdd, surface, dib));
    EXPECT_EQ(DrawDibLastStatus(hdd), TDibStatus::Ok);
    // Offset 12 of the info header is the plane count, which must be 1.
    SetLE16(dib.Info, 12, 3);
    EXPECT_FALSE(Draw(hdd, surface, dib));
    EXPECT_EQ(DrawDibLastStatus(hdd), TDibStatus::Planes);
}

TEST_F(DrawDib, RealizeMapsNoColours) {
    TSurface surface;
    surface.SetSize(2, 2);
    surface.Fill(Untouched);
    EXPECT_EQ(DrawDibRealize(hdd, surface, false), 0u);
    EXPECT_EQ(surface.Pixel(1, 1), 0xFF000000u | Untouched);
    // Closing a null context counts as success. The fixture's own context is still open here and
    // is closed in TearDown.
    EXPECT_TRUE(DrawDibClose(nullptr));
}

} // namespace
