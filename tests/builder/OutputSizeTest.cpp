// A size the user asks for: the side left out follows the first frame's aspect (rounded for the
// compressor's chroma where it has to be), the stream's format takes a layout scaled pixels fit,
// the fit rules place each frame (pixels checked exactly where nothing is scaled), and the note
// on sizes beyond the usual decoders' level comes at the bounds of that level.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builder/FrameFit.h"
#include "builder/OutputSize.h"
#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/WinTypes.h"
#include "compress/Compressors.h"
#include "support/Fixtures.h"

namespace {

struct TResolveCase {
    const char* name;
    TOutputSize size;
    int frameWidth, frameHeight;
    int width, height;
};

void PrintTo(const TResolveCase& c, std::ostream* os) {
    *os << c.name;
}

class Resolve : public ::testing::TestWithParam<TResolveCase> {};

TEST_P(Resolve, GivesTheSize) {
    const TResolveCase& c = GetParam();
    const TFrameSize got = ResolveOutputSize(c.size, c.frameWidth, c.frameHeight);
    EXPECT_EQ(got.Width, c.width);
    EXPECT_EQ(got.Height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resolve,
    ::testing::Values(
        TResolveCase{"NoneAsked", {}, 4032, 3024, 4032, 3024},
        TResolveCase{"BothSides", {1920, 1080}, 4032, 3024, 1920, 1080},
        TResolveCase{"WidthOf43", {480, 0}, 4032, 3024, 480, 360},
        TResolveCase{"HeightOf43", {0, 1080}, 4032, 3024, 1440, 1080},
        TResolveCase{"PortraitWidth", {480, 0}, 3024, 4032, 480, 640},
        // 481 x 3/4 = 360.75: nearest for frames as they are, even for 4:2:0.
        TResolveCase{"OddNearest", {481, 0}, 4032, 3024, 481, 361},
        TResolveCase{"OddForChroma", {481, 0, TFit::Contain, 1, 2}, 4032, 3024, 481, 360},
        TResolveCase{"HeightForChroma", {0, 101, TFit::Contain, 2, 2}, 400, 300, 134, 101},
        TResolveCase{"AtLeastAStep", {1000, 0, TFit::Contain, 1, 2}, 4000, 1, 1000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputSize, AnAspectBeyondThePixelBoundIsRefused) {
    EXPECT_THROW(ResolveOutputSize({32767, 0}, 1, 30000), Exception);
}

TEST(OutputSize, StepsFollowTheCompressorsChroma) {
    const TCompressor* h264 = FindCompressor("H264");
    const TCompressor* ffv1 = FindCompressor("FFV1");
    if (h264 == nullptr || ffv1 == nullptr) {
        GTEST_SKIP() << "no H.264 or FFV1 encoder here";
    }
    EXPECT_EQ(SizeSteps(h264).Width, 2);
    EXPECT_EQ(SizeSteps(h264).Height, 2);
    EXPECT_EQ(SizeSteps(ffv1).Width, 1); // RGB
    EXPECT_EQ(SizeSteps(nullptr).Height, 1);
}

// The stream's format for scaled frames keeps plain RGB layouts and makes palettes true colour.
TEST(OutputSize, ScaledFormatTakesALayoutScaledPixelsFit) {
    struct TCase {
        int bitCount;
        uint32_t compression;
        bool alpha;
        int want;
    } cases[] = {{8, 0, false, 24},  {4, 2, false, 24}, {16, 0, false, 16},
                 {24, 0, false, 24}, {32, 0, true, 32}, {32, 3, false, 24}};
    for (const TCase& c : cases) {
        std::vector<uint8_t> first(40 + 1024, 0);
        SetLE32(first, 0, 40);
        SetLE32(first, 4, 7);
        SetLE32(first, 8, uint32_t(-5)); // top-down
        SetLE16(first, 14, uint16_t(c.bitCount));
        SetLE32(first, 16, c.compression);
        const std::vector<uint8_t> f = ScaledFormat(first.data(), first.size(), c.alpha, 33, 20);
        ASSERT_EQ(f.size(), 40u);
        const BITMAPINFOHEADER h = ReadBitmapInfoHeader(f.data());
        EXPECT_EQ(h.biBitCount, c.want) << c.bitCount;
        EXPECT_EQ(h.biWidth, 33);
        EXPECT_EQ(h.biHeight, 20); // bottom-up
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, (33u * c.want + 31) / 32 * 4 * 20);
    }
}

// ---- the fit rules, on a 24-bit DIB whose every row (or column) has a colour of its own ----

struct TDib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};

// Pixel (x, y) from the top is colour(x, y) (B, G, R).
TDib MakeDib(int width, int height, uint32_t (*colour)(int, int)) {
    TDib d;
    d.info.assign(40, 0);
    SetLE32(d.info, 0, 40);
    SetLE32(d.info, 4, uint32_t(width));
    SetLE32(d.info, 8, uint32_t(height));
    SetLE16(d.info, 12, 1);
    SetLE16(d.info, 14, 24);
    const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
    d.bits.assign(row * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = d.bits.data() + size_t(height - 1 - y) * row + size_t(x) * 3;
            PutLe24(p, c);
        }
    }
    return d;
}

// The fitted frame's pixel (x, y) from the top, in a 24-bit bottom-up stream of width x height.
uint32_t At(const std::vector<uint8_t>& bits, int width, int height, int x, int y) {
    const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
    const uint8_t* p = bits.data() + size_t(height - 1 - y) * row + size_t(x) * 3;
    return Le24(p);
}

uint32_t ByRow(int, int y) {
    return 0x100000u * uint32_t(y + 1) + 0x40u;
}
uint32_t ByColumn(int x, int) {
    return 0x000100u * uint32_t(x + 1) * 16 + 0x200000u;
}
uint32_t Flat(int, int) {
    return 0x506070u;
}

std::vector<uint8_t> Fitted(const TDib& frame, TFit fit, int width, int height) {
    const std::vector<uint8_t> format =
        ScaledFormat(frame.info.data(), frame.info.size(), false, width, height);
    TFrameFitter fitter(format.data(), format.size(), false, {true, fit});
    EXPECT_TRUE(fitter.Asked());
    EXPECT_FALSE(fitter.Matches(frame.info.data(), frame.info.size()));
    EXPECT_TRUE(
        fitter.Fit(frame.info.data(), frame.info.size(), frame.bits.data(), frame.bits.size()));
    return fitter.Bits();
}

TEST(FitRule, CoverKeepsTheCentreRows) {
    // 8 x 6 into 8 x 4: rows 1 to 4 fill it, rows 0 and 5 are cut off; nothing is scaled.
    const std::vector<uint8_t> out = Fitted(MakeDib(8, 6, ByRow), TFit::Cover, 8, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x : {0, 7}) {
            EXPECT_EQ(At(out, 8, 4, x, y), ByRow(x, y + 1)) << x << "," << y;
        }
    }
}

TEST(FitRule, CoverKeepsTheCentreColumns) {
    // 8 x 4 into 4 x 4: columns 2 to 5.
    const std::vector<uint8_t> out = Fitted(MakeDib(8, 4, ByColumn), TFit::Cover, 4, 4);
    for (int x = 0; x < 4; ++x) {
        for (int y : {0, 3}) {
            EXPECT_EQ(At(out, 4, 4, x, y), ByColumn(x + 2, y)) << x << "," << y;
        }
    }
}

TEST(FitRule, ContainCentresOnBlack) {
    // 8 x 6 into 16 x 6: the frame as it is between bars of 4 columns.
    const std::vector<uint8_t> out = Fitted(MakeDib(8, 6, ByColumn), TFit::Contain, 16, 6);
    for (int y : {0, 5}) {
        for (int x = 0; x < 16; ++x) {
            const bool bar = x < 4 || x >= 12;
            EXPECT_EQ(At(out, 16, 6, x, y), bar ? 0u : ByColumn(x - 4, y)) << x << "," << y;
        }
    }
}

TEST(FitRule, StretchFillsEveryPixel) {
    // 8 x 6 into 32 x 8 (another aspect): no bar anywhere, the colour kept.
    const std::vector<uint8_t> out = Fitted(MakeDib(8, 6, Flat), TFit::Stretch, 32, 8);
    for (int y : {0, 4, 7}) {
        for (int x : {0, 1, 16, 30, 31}) {
            EXPECT_EQ(At(out, 32, 8, x, y), Flat(x, y)) << x << "," << y;
        }
    }
}

// ---- the level note ----

struct TLevelCase {
    const char* code;
    int width, height;
    bool noted;
};

class Level : public ::testing::TestWithParam<TLevelCase> {};

TEST_P(Level, IsNotedBeyondLevel51) {
    const TLevelCase& c = GetParam();
    const TCompressor* compressor = FindCompressor(c.code);
    if (compressor == nullptr) {
        GTEST_SKIP() << c.code << ": no encoder here";
    }
    const std::string note = LevelNote(*compressor, c.width, c.height);
    EXPECT_EQ(!note.empty(), c.noted) << note;
    if (c.noted) {
        EXPECT_NE(note.find(std::to_string(c.width) + " x " + std::to_string(c.height)),
                  std::string::npos);
        EXPECT_NE(note.find("many players will not play"), std::string::npos);
        EXPECT_NE(note.find("--size"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Level,
    ::testing::Values(TLevelCase{"H264", 4096, 2304, false}, TLevelCase{"H264", 1920, 1080, false},
                      TLevelCase{"H264", 4096, 2320, true}, TLevelCase{"H264", 4032, 3024, true},
                      TLevelCase{"H264", 8704, 64, true}, // 544 across
                      TLevelCase{"HEVC", 4096, 2176, false}, TLevelCase{"HEVC", 4032, 3024, true},
                      TLevelCase{"HEVC", 8448, 64, true}, TLevelCase{"VP90", 4032, 3024, false},
                      TLevelCase{"MJPG", 8000, 8000, false}));

} // namespace
