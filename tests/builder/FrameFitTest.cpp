// The frame fitter and alpha: a frame's alpha stays in a stream that has it (scaled with its
// colours composed on black, so that those of its transparent pixels do not bleed), is composed
// on black in one that has none, and a frame without alpha gets an opaque fourth byte in a
// stream with it. The note a build gives for a frame says whether it is only converted (the
// movie's size) or fitted into another size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "builder/BuildHost.h"
#include "builder/FrameFit.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// A bottom-up DIB: the info header, and the rows of pixels (B, G, R, A, top row first) at 24 or
// 32 bits.
struct TDib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};

TDib MakeDib(int width, int height, int bitCount, const std::vector<uint8_t>& bgra) {
    TDib d;
    d.info.assign(40, 0);
    SetLE32(d.info, 0, 40);
    SetLE32(d.info, 4, uint32_t(width));
    SetLE32(d.info, 8, uint32_t(height));
    SetLE16(d.info, 12, 1);
    SetLE16(d.info, 14, uint16_t(bitCount));
    const size_t pixel = size_t(bitCount) / 8;
    const size_t row = (width * pixel + 3) / 4 * 4;
    d.bits.assign(row * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* from = &bgra[(size_t(y) * width + x) * 4];
            std::copy(from, from + pixel, d.bits.begin() + row * (height - 1 - y) + pixel * x);
        }
    }
    return d;
}

// The pixel at (x, y) of the fitter's 32-bit output of width w and height h.
std::vector<uint8_t> At(const TFrameFitter& f, int w, int h, int x, int y) {
    const uint8_t* p = f.Bits().data() + (size_t(h - 1 - y) * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

constexpr uint8_t Red[4] = {0, 0, 200, 255};
constexpr uint8_t Hidden[4] = {10, 220, 30, 0}; // a transparent pixel's colour, never to show

// Left half transparent (its colour Hidden), right half opaque red.
std::vector<uint8_t> HalfTransparent(int width, int height) {
    std::vector<uint8_t> bgra;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = x < width / 2 ? Hidden : Red;
            bgra.insert(bgra.end(), px, px + 4);
        }
    }
    return bgra;
}

TEST(FrameFitAlpha, FramesMatchAStreamOfTheirLayoutOnlyWithTheSameAlpha) {
    const TDib stream = MakeDib(4, 2, 32, HalfTransparent(4, 2));
    for (const bool streamAlpha : {false, true}) {
        const TFrameFitter f(stream.info.data(), stream.info.size(), streamAlpha);
        EXPECT_EQ(f.Alpha(), streamAlpha);
        for (const bool frameAlpha : {false, true}) {
            EXPECT_EQ(f.Matches(stream.info.data(), stream.info.size(), frameAlpha),
                      frameAlpha == streamAlpha)
                << "stream alpha " << streamAlpha << ", frame alpha " << frameAlpha;
        }
    }
    const TDib rgb = MakeDib(4, 2, 24, HalfTransparent(4, 2));
    EXPECT_FALSE(TFrameFitter(rgb.info.data(), rgb.info.size(), true).Alpha())
        << "alpha lives in a 32-bit stream's fourth byte only";
    EXPECT_EQ(TFrameFitter::Describe(stream.info.data(), stream.info.size(), true),
              "4 x 2, 32 bits with alpha");
    EXPECT_EQ(TFrameFitter::Describe(rgb.info.data(), rgb.info.size()), "4 x 2, 24 bits");
}

// 4 x 4 fits an 8 x 4 stream unscaled: its alpha exactly as it was, margins opaque black.
TEST(FrameFitAlpha, AFrameOfAnotherSizeKeepsItsAlphaInAStreamThatHasIt) {
    const TDib stream = MakeDib(8, 4, 32, std::vector<uint8_t>(8 * 4 * 4, 255));
    TFrameFitter f(stream.info.data(), stream.info.size(), true);
    const TDib frame = MakeDib(4, 4, 32, HalfTransparent(4, 4));
    ASSERT_TRUE(
        f.Fit(frame.info.data(), frame.info.size(), frame.bits.data(), frame.bits.size(), true));
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(At(f, 8, 4, 0, y), (std::vector<uint8_t>{0, 0, 0, 255})) << "margin, row " << y;
        EXPECT_EQ(At(f, 8, 4, 2, y)[3], 0) << "transparent, row " << y;
        EXPECT_EQ(At(f, 8, 4, 4, y), std::vector<uint8_t>(Red, Red + 4)) << "opaque, row " << y;
        EXPECT_EQ(At(f, 8, 4, 7, y), (std::vector<uint8_t>{0, 0, 0, 255})) << "margin, row " << y;
    }
}

// Scaled, the pixels at the edge between the halves mix red with transparency, never with the
// colour the transparent pixels hold.
TEST(FrameFitAlpha, AScaledFrameKeepsItsAlphaWithoutTheColoursOfItsTransparentPixels) {
    const TDib stream = MakeDib(8, 4, 32, std::vector<uint8_t>(8 * 4 * 4, 255));
    TFrameFitter f(stream.info.data(), stream.info.size(), true);
    const TDib frame = MakeDib(16, 16, 32, HalfTransparent(16, 16));
    ASSERT_TRUE(
        f.Fit(frame.info.data(), frame.info.size(), frame.bits.data(), frame.bits.size(), true));
    bool someTransparent = false, someOpaque = false;
    for (int y = 0; y < 4; ++y) {
        for (int x = 2; x < 6; ++x) { // the 4 x 4 the frame is scaled to
            const std::vector<uint8_t> p = At(f, 8, 4, x, y);
            someTransparent = someTransparent || p[3] == 0;
            someOpaque = someOpaque || (p[3] == 255 && std::abs(p[2] - Red[2]) <= 3);
            if (p[3] > 0) {
                EXPECT_LE(p[0], 2) << "(" << x << ", " << y << ") alpha " << int(p[3]);
                EXPECT_LE(p[1], 2) << "(" << x << ", " << y << ") alpha " << int(p[3]);
            }
        }
    }
    EXPECT_TRUE(someTransparent);
    EXPECT_TRUE(someOpaque);
}

// Without alpha in the stream, each colour times its alpha: 0, 128 and 255 of (40, 120, 200).
TEST(FrameFitAlpha, InAStreamWithoutAlphaAFrameWithItIsComposedOnBlack) {
    const std::vector<uint8_t> bgra = {40, 120, 200, 0, 40, 120, 200, 128, 40, 120, 200, 255};
    const std::vector<uint8_t> composed = {0, 0, 0, 20, 60, 100, 40, 120, 200};
    const TDib frame = MakeDib(3, 1, 32, bgra);
    for (const int bitCount : {24, 32}) {
        const TDib stream = MakeDib(3, 1, bitCount, std::vector<uint8_t>(12, 255));
        TFrameFitter f(stream.info.data(), stream.info.size(), false);
        ASSERT_FALSE(f.Matches(frame.info.data(), frame.info.size(), true));
        ASSERT_TRUE(f.Fit(frame.info.data(), frame.info.size(), frame.bits.data(),
                          frame.bits.size(), true));
        const size_t pixel = size_t(bitCount) / 8;
        for (size_t i = 0; i < 3; ++i) {
            const uint8_t* p = f.Bits().data() + pixel * i;
            EXPECT_EQ(std::vector<uint8_t>(p, p + 3),
                      std::vector<uint8_t>(composed.begin() + 3 * i, composed.begin() + 3 * i + 3))
                << bitCount << " bits, pixel " << i;
            if (bitCount == 32) {
                EXPECT_EQ(p[3], 255) << "pixel " << i;
            }
        }
    }
}

// A plain bitmap's fourth byte is not alpha: in a stream where it is, it becomes opaque.
TEST(FrameFitAlpha, AFrameWhoseFourthByteIsNotAlphaIsOpaqueInAStreamWithAlpha) {
    const std::vector<uint8_t> bgra = {40, 120, 200, 0, 1, 2, 3, 7};
    const TDib frame = MakeDib(2, 1, 32, bgra);
    TFrameFitter f(frame.info.data(), frame.info.size(), true);
    ASSERT_FALSE(f.Matches(frame.info.data(), frame.info.size(), false));
    ASSERT_TRUE(
        f.Fit(frame.info.data(), frame.info.size(), frame.bits.data(), frame.bits.size(), false));
    EXPECT_EQ(f.Bits(), (std::vector<uint8_t>{40, 120, 200, 255, 1, 2, 3, 255}));
}

// ---- the note a build gives ----

struct TNoteCase {
    const char* name;
    bool firstAlpha;   // the first frame: a PNG with alpha, else a plain 32-bit bitmap
    int width, height; // the second frame, a 24-bit PNG; the first is 64 x 48
    std::string note;
};

void PrintTo(const TNoteCase& c, std::ostream* os) {
    *os << c.name;
}

class FitNotes : public ::testing::TestWithParam<TNoteCase> {};

TEST_P(FitNotes, SayConvertedForTheMoviesSizeAndFittedForAnother) {
    av_log_set_level(AV_LOG_ERROR);
    const TNoteCase& t = GetParam();
    TTempDir dir;
    TCompressHost build;
    build.FPS = 8;
    const std::string first = dir.File(t.firstAlpha ? "first.png" : "first.bmp");
    if (t.firstAlpha) {
        WriteBytes(first, EncodeImage("png", AV_PIX_FMT_RGBA, MakeRgba(64, 48, 1, true)));
    } else {
        TBmpShape plain;
        plain.width = 64;
        plain.height = 48;
        plain.bitCount = 32;
        WriteBytes(first, MakeBmp(plain));
    }
    const std::string base = dir.File("base.png");
    WriteBytes(base, EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(t.width, t.height, 2)));
    build.FileNames = {first, base};
    build.OutputFile = dir.File("out.avi");
    AVIFileInit();
    build.BuildAVI();
    AVIFileExit();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    EXPECT_EQ(build.notes, std::vector<std::string>{base + t.note});
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FitNotes,
    ::testing::Values(
        TNoteCase{"OnlyTheDepthChanges", false, 64, 48,
                  " (64 x 48, 24 bits) is converted to the movie's 64 x 48, 32 bits"},
        TNoteCase{"TheSizeChanges", false, 32, 24,
                  " (32 x 24, 24 bits) is fitted into the movie's 64 x 48, 32 bits"},
        TNoteCase{"IntoAMovieWithAlpha", true, 64, 48,
                  " (64 x 48, 24 bits) is converted to the movie's 64 x 48, 32 bits with alpha"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
