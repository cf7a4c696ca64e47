// What the preview, the thumbnails and the frames of a play show of photos turned by their EXIF
// orientation and of pictures too large to decode, and that a large frame's memory goes once it
// has been drawn.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "display/DrawDib.h"
#include "display/FrameBox.h"
#include "display/PreviewImage.h"
#include "display/PreviewRender.h"
#include "display/ThumbnailCache.h"
#include "image/Orientation.h"
#include "image/PngFixtures.h"
#include "support/Fixtures.h"
#include "support/PeakMemory.h"

namespace {

// Largest difference of a channel between a surface pixel (0xAARRGGBB) and a B, G, R colour.
int Distance(std::uint32_t pixel, const std::array<uint8_t, 3>& bgr) {
    const int got[3] = {int(pixel & 0xFF), int(pixel >> 8 & 0xFF), int(pixel >> 16 & 0xFF)};
    int d = 0;
    for (int i = 0; i < 3; ++i) {
        d = std::max(d, std::abs(got[i] - bgr[i]));
    }
    return d;
}

struct TTurnCase {
    int orientation;
    std::array<int, 4> corners; // the stored quadrant shown at the top-left, top-right,
                                // bottom-left and bottom-right
};

void PrintTo(const TTurnCase& c, std::ostream* os) {
    *os << "orientation " << c.orientation;
}

class TurnedPhoto : public ::testing::TestWithParam<TTurnCase> {
protected:
    // The quadrants at the surface's corners, a pixel or two inside.
    void ExpectUpright(const TSurface& s, const char* where) {
        const TTurnCase& c = GetParam();
        const int inX = std::max(1, s.Width() / 10);
        const int inY = std::max(1, s.Height() / 10);
        const int xs[4] = {inX, s.Width() - 1 - inX, inX, s.Width() - 1 - inX};
        const int ys[4] = {inY, inY, s.Height() - 1 - inY, s.Height() - 1 - inY};
        for (int i = 0; i < 4; ++i) {
            EXPECT_LE(Distance(s.Pixel(xs[i], ys[i]), QuadrantColours[c.corners[i]]), 16)
                << where << ": corner " << i;
        }
    }
    TTempDir dir;
};

TEST_P(TurnedPhoto, IsPreviewedDrawnAndThumbnailedUpright) {
    const TTurnCase& c = GetParam();
    const std::string path = dir.File("photo.jpg");
    WriteBytes(path, WithExif("jpeg", EncodeImage("mjpeg", AV_PIX_FMT_YUVJ444P, Quadrants(64, 32)),
                              c.orientation));
    const bool quarter = c.orientation >= 5;
    const int width = quarter ? 32 : 64;
    const int height = quarter ? 64 : 32;

    // The preview's blocks and the size the status line shows.
    TPreviewImage preview;
    std::string why;
    ASSERT_TRUE(ReadPreviewBlocks(path, preview, &why)) << why;
    EXPECT_EQ(preview.PreviewWidth, width);
    EXPECT_EQ(preview.PreviewHeight, height);

    // The display area, as the window draws it, and its fitted form.
    HDRAWDIB context = DrawDibOpen();
    ASSERT_NE(context, nullptr);
    TSurface area;
    RenderPreview(context, preview, area, 640, 480);
    DrawDibClose(context);
    ASSERT_EQ(area.Width(), width);
    ASSERT_EQ(area.Height(), height);
    ExpectUpright(area, "preview");
    TFrameBox box;
    TSurface fitted;
    ASSERT_EQ(box.Draw(preview, 16, 16, true, fitted), TDibStatus::Ok);
    EXPECT_EQ(fitted.Width(), quarter ? 8 : 16);
    EXPECT_EQ(fitted.Height(), quarter ? 16 : 8);
    ExpectUpright(fitted, "fitted preview");

    // A thumbnail, and a frame of a play (the read-ahead's reader).
    const TSurface thumbnail = TThumbnailCache::ReadThumbnail(path, 24, 24);
    EXPECT_EQ(thumbnail.Width(), quarter ? 12 : 24);
    EXPECT_EQ(thumbnail.Height(), quarter ? 24 : 12);
    ExpectUpright(thumbnail, "thumbnail");
    TSurface played;
    EXPECT_EQ(ReadFrameFile(path, box, 640, 480, false, played), "");
    EXPECT_EQ(played.Width(), width);
    ExpectUpright(played, "play");
}

INSTANTIATE_TEST_SUITE_P(Orientations, TurnedPhoto,
                         ::testing::Values(TTurnCase{1, {0, 1, 2, 3}}, TTurnCase{3, {3, 2, 1, 0}},
                                           TTurnCase{6, {2, 0, 3, 1}}, TTurnCase{8, {1, 3, 0, 2}}),
                         [](const auto& info) { return std::to_string(info.param.orientation); });

// ---- pictures too large to decode ----

#if defined(__SANITIZE_ADDRESS__)
constexpr long MaxGrowthKb = 128 * 1024;
#else
constexpr long MaxGrowthKb = 64 * 1024;
#endif

template <typename TRead> long PeakKbOf(TRead read) {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    const TPeakGrowth peak;
    read();
    return peak.Kb();
}

struct TBombCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    const char* message; // after the file's name
};

void PrintTo(const TBombCase& c, std::ostream* os) {
    *os << c.name;
}

class TooLargeToShow : public ::testing::TestWithParam<TBombCase> {
protected:
    TTempDir dir;
};

TEST_P(TooLargeToShow, IsRefusedByThePreviewTheThumbnailsAndAPlayInLittleMemory) {
    const TBombCase& c = GetParam();
    const std::string path = dir.File("large.png");
    WriteBytes(path, c.make());
    TPreviewImage preview;
    std::string why;
    bool shown = true;
    EXPECT_LT(PeakKbOf([&] { shown = ReadPreviewBlocks(path, preview, &why); }), MaxGrowthKb);
    EXPECT_FALSE(shown);
    EXPECT_EQ(why, path + c.message);
    TSurface thumbnail;
    EXPECT_LT(PeakKbOf([&] { thumbnail = TThumbnailCache::ReadThumbnail(path, 24, 24); }),
              MaxGrowthKb);
    EXPECT_TRUE(thumbnail.Empty());
    TFrameBox box;
    TSurface played;
    std::string refusal;
    EXPECT_LT(PeakKbOf([&] { refusal = ReadFrameFile(path, box, 640, 480, false, played); }),
              MaxGrowthKb);
    EXPECT_FALSE(refusal.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, TooLargeToShow,
    ::testing::Values(
        TBombCase{
            "Rgba16Of11585Square",
            [] {
                return PngOfStream({11585, 11585, 16, 6, 0}, ZerosZlib(11585ull * (1 + 11585 * 8)));
            },
            " is too large to be a frame (11585 x 11585)"},
        TBombCase{"Grey8x8Inflating4GB",
                  [] {
                      return PngOfStream({8, 8, 8, 0, 0}, ZerosZlib(257ull << 24));
                  },
                  " is too large a file for a picture of 8 x 8"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a large frame's memory after it is drawn ----

// A 24-bit DIB of 4000 x 3000 pixels (36 MB), all mid-grey.
struct TLargeDib {
    std::vector<uint8_t> info = std::vector<uint8_t>(40, 0);
    std::vector<uint8_t> bits = std::vector<uint8_t>(size_t(4000) * 3 * 3000, 0x80);
    TLargeDib() {
        SetLE32(info, 0, 40);
        SetLE32(info, 4, 4000);
        SetLE32(info, 8, 3000);
        SetLE16(info, 12, 1);
        SetLE16(info, 14, 24);
    }
};

// The pages the process has in memory now, in KiB.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TEST(LargeFrame, IsLetGoOnceDrawnIntoABoxOrTheDisplayArea) {
    const TLargeDib dib;
    TFrameBox box;
    TSurface small;
    HDRAWDIB context = DrawDibOpen();
    ASSERT_NE(context, nullptr);
    TSurface area;
    area.SetSize(640, 480);
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    const long before = ResidentKb();
    ASSERT_EQ(box.Draw(dib.info.data(), dib.info.size(), dib.bits.data(), dib.bits.size(), 64, 48,
                       true, small),
              TDibStatus::Ok);
    EXPECT_EQ(box.HeldBytes(), 0u) << "the box";
    EXPECT_TRUE(DrawDibDraw(context, area, 0, 0, -1, -1, dib.info.data(), dib.info.size(),
                            dib.bits.data(), dib.bits.size(), 0, 0, -1, -1, 0));
    EXPECT_EQ(DrawDibHeldBytes(context), 0u) << "the display area";
    DrawDibClose(context);
    EXPECT_EQ(small.Width(), 64);
    EXPECT_EQ(area.Pixel(639, 479) & 0xFFFFFF, 0x808080u);
#if !defined(__SANITIZE_ADDRESS__) // whose quarantine keeps what is freed
    EXPECT_LT(ResidentKb() - before, 8 * 1024) << "KiB still resident of a 36 MB frame";
#else
    (void)before;
#endif
}

} // namespace
