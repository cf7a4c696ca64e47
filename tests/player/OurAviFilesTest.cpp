// Files written by our own AVI layer, as the builders write them, play frame by frame: each
// frame at the position its durations give, the image held over empty samples and over gaps
// longer than other writers allow.
#include "PlayerFixture.h"
#include "avi/Avi.h"
#include "common/ByteOrder.h"
#include "common/WinTypes.h"
#include "player/MoviePlayback.h"

namespace {

struct TDibMovie {
    int Width;
    int Height;
    int BitCount; // 4, 8 or 24
    int Fps;
};

// A DIB of one colour: the info header and colour table, and the pixel block.
struct TDib {
    std::vector<uint8_t> Format;
    std::vector<uint8_t> Bits;
};

// For 4 and 8 bits every frame has the same colour table (the stream keeps only the first
// frame's): the four test colours at entries 1 to 4, greys elsewhere.
const uint32_t tableColors[] = {Red, Green, Blue, Yellow};

int EntryOf(uint32_t color) {
    for (int i = 0; i < 4; ++i) {
        if (tableColors[i] == color) {
            return i + 1;
        }
    }
    return 0;
}

TDib MakeDib(const TDibMovie& movie, uint32_t color) {
    const int colors = movie.BitCount <= 8 ? 1 << movie.BitCount : 0;
    BITMAPINFOHEADER header;
    header.biSize = BitmapInfoHeaderBytes;
    header.biWidth = movie.Width;
    header.biHeight = movie.Height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(movie.BitCount);
    const int stride = (movie.Width * movie.BitCount + 31) / 32 * 4;
    header.biSizeImage = stride * movie.Height;
    header.biClrUsed = colors;
    TDib dib;
    dib.Format.resize(BitmapInfoHeaderBytes + 4 * colors);
    WriteBitmapInfoHeader(header, dib.Format.data());
    for (int i = 0; i < colors; ++i) {
        const uint32_t entry =
            i >= 1 && i <= 4 ? tableColors[i - 1] : (i * 255 / (colors - 1)) * 0x010101u;
        uint8_t* quad = dib.Format.data() + BitmapInfoHeaderBytes + 4 * i;
        PutLe24(quad, entry); // RGBQUAD: blue, green, red, reserved
    }
    dib.Bits.assign(header.biSizeImage, 0);
    for (int y = 0; y < movie.Height; ++y) {
        uint8_t* row = dib.Bits.data() + y * stride;
        for (int x = 0; x < movie.Width; ++x) {
            if (movie.BitCount == 24) {
                PutLe24(row + 3 * x, color);
            } else if (movie.BitCount == 8) {
                row[x] = static_cast<uint8_t>(EntryOf(color));
            } else {
                row[x / 2] |= static_cast<uint8_t>((x % 2) ? EntryOf(color) : EntryOf(color) << 4);
            }
        }
    }
    return dib;
}

struct TSample {
    int32_t Position;
    uint32_t Color;
    bool Empty = false;
};

// Writes the samples through the AVIFile operations, as the builders call them.
bool WriteWithOurLayer(const std::string& path, const TDibMovie& movie,
                       const std::vector<TSample>& samples) {
    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    bool ok = AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) == AVIERR_OK;
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwFlags = 0x2710;
    info.dwScale = 1;
    info.dwRate = movie.Fps;
    info.rcFrame.right = movie.Width;
    info.rcFrame.bottom = movie.Height;
    ok = ok && AVIFileCreateStream(file, &stream, &info) == AVIERR_OK;
    const TDib first = MakeDib(movie, samples.front().Color);
    ok = ok && AVIStreamSetFormat(stream, 0, first.Format.data(),
                                  static_cast<int32_t>(first.Format.size())) == AVIERR_OK;
    for (const TSample& sample : samples) {
        const TDib dib = MakeDib(movie, sample.Color);
        const int32_t size = sample.Empty ? 0 : static_cast<int32_t>(dib.Bits.size());
        ok = ok && AVIStreamWrite(stream, sample.Position, 1, dib.Bits.data(), size, AVIIF_KEYFRAME,
                                  nullptr, nullptr) == AVIERR_OK;
    }
    if (stream != nullptr) {
        ok = AVIStreamRelease(stream) == AVIERR_OK && ok;
    }
    if (file != nullptr) {
        ok = AVIFileRelease(file) == AVIERR_OK && ok;
    }
    AVIFileExit();
    return ok;
}

class OurAviFilesTest : public testing::TestWithParam<TDibMovie> {
protected:
    // Updates at Time as the player does: until the frame after the one shown is read ahead.
    void At(int64_t Time) {
        clock.Set(Time);
        playback.Update();
        if (playback.IsPlaying() && !playback.NextFrameKnown()) {
            playback.Update();
        }
    }
    int64_t TimeOf(int64_t Position) const {
        return Position * 1000000 / GetParam().Fps; // whole microseconds for these rates
    }

    TManualClock clock;
    TTempDir dir;
    TMoviePlayback playback{clock};
};

TEST_P(OurAviFilesTest, FramesOfDurationsOneThreeTwoAreOnScreenAtTheirPositions) {
    const TDibMovie movie = GetParam();
    const std::string path = (dir / "built.avi").string();
    // Durations 1, 3, 2: positions 0, 1, 4; the last frame's duration adds nothing.
    ASSERT_TRUE(WriteWithOurLayer(path, movie, {{0, Red}, {1, Green}, {4, Blue}}));
    playback.Open(path);
    EXPECT_EQ(playback.Width(), movie.Width);
    EXPECT_EQ(playback.Height(), movie.Height);
    playback.Play();
    const struct {
        int64_t Position;
        int64_t FramePosition;
        uint32_t Color;
    } steps[] = {{0, 0, Red}, {1, 1, Green}, {2, 1, Green}, {3, 1, Green}, {4, 4, Blue}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "position " << step.Position);
        At(TimeOf(step.Position + 1) - 1); // the last moment of the position
        EXPECT_EQ(playback.FramePosition(), step.FramePosition);
        ASSERT_FALSE(playback.Image().Empty());
        EXPECT_EQ(CentreColor(playback.Image()), step.Color);
        EXPECT_EQ(playback.Image().Pixel(0, 0) & 0xffffff, step.Color);
    }
    At(TimeOf(5));
    EXPECT_TRUE(playback.Ended());
    EXPECT_FALSE(playback.Failed()) << playback.Error();
}

TEST_P(OurAviFilesTest, AnEmptySampleAndALongGapHoldThePreviousImage) {
    const TDibMovie movie = GetParam();
    const std::string path = (dir / "gaps.avi").string();
    // A frame that could not be read is an empty sample; then a duration of 70000, past the
    // 60000 skipped positions that FFmpeg's own muxer accepts.
    ASSERT_TRUE(
        WriteWithOurLayer(path, movie, {{0, Red}, {2, 0, true}, {3, Green}, {70003, Yellow}}));
    playback.Open(path);
    playback.Play();
    At(TimeOf(2));
    EXPECT_EQ(CentreColor(playback.Image()), Red);
    EXPECT_EQ(playback.FramePosition(), 0);
    At(TimeOf(3));
    EXPECT_EQ(CentreColor(playback.Image()), Green);
    At(TimeOf(70002));
    EXPECT_EQ(playback.FramePosition(), 3);
    At(TimeOf(70003));
    EXPECT_EQ(CentreColor(playback.Image()), Yellow);
    At(TimeOf(70004));
    EXPECT_TRUE(playback.Ended());
    EXPECT_FALSE(playback.Failed()) << playback.Error();
}

INSTANTIATE_TEST_SUITE_P(Dibs, OurAviFilesTest,
                         testing::Values(TDibMovie{7, 5, 24, 8}, TDibMovie{6, 4, 8, 8},
                                         TDibMovie{5, 3, 4, 10}),
                         [](const auto& info) {
                             return std::to_string(info.param.BitCount) + "bit_" +
                                    std::to_string(info.param.Width) + "x" +
                                    std::to_string(info.param.Height);
                         });

} // namespace
