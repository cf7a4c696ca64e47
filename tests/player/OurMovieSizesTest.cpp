// Movies whose frame size is no whole number of the codec's blocks (H.264's macroblocks of 16,
// VP9's blocks of 8 and 64) play every frame: the decoder asks for whole blocks, more than the
// stream shows, and must be given them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "builder/BuildHost.h"
#include "player/MoviePlayback.h"
#include "player/PlayerClock.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Builds a three-frame movie from solid-colour bitmaps with the batch builder, then plays it on a
// manual clock and looks at the picture in the middle of each frame's time. Solid makes the input
// pictures, and Near compares what is shown with what went in, allowing for lossy coding. The test
// runs once for each pairing of container and frame size.
TPicture Solid(int Width, int Height, uint32_t Rgb) {
    TPicture p{Width, Height, {}};
    for (int i = 0; i < Width * Height; ++i) {
        p.bgr.insert(p.bgr.end(), {static_cast<uint8_t>(Rgb), static_cast<uint8_t>(Rgb >> 8),
                                   static_cast<uint8_t>(Rgb >> 16)});
    }
    return p;
}

bool Near(uint32_t A, uint32_t B) {
    for (int shift = 0; shift < 24; shift += 8) {
        // The casts to int come before the subtraction, since an unsigned difference would wrap. A
        // channel of 255 may come back as 243 but not as 242.
        if (std::abs(static_cast<int>((A >> shift) & 0xff) -
                     static_cast<int>((B >> shift) & 0xff)) > 12) {
            return false;
        }
    }
    return true;
}

using TSizeCase = std::tuple<const char*, int, int>;

class OurMovieSizes : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(OurMovieSizes, EveryFrameIsShown) {
    av_log_set_level(AV_LOG_ERROR);
    const auto [kind, width, height] = GetParam();
    TTempDir dir;
    TCompressHost build;
    const uint32_t colors[] = {0xff0000, 0x00ff00, 0x0000ff};
    for (int i = 0; i < 3; ++i) {
        build.FileNames.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
        WriteBytes(build.FileNames.back(), BmpOf(Solid(width, height, colors[i])));
    }
    build.OutputFile = dir.File(std::string("out.") + kind);
    build.FPS = 8;
    build.durations = {1, 1, 1};
    build.BuildAVI();
    // The builder reports through messages, so an empty list is required before playing, and the
    // first message explains a failure.
    ASSERT_TRUE(build.messages.empty()) << build.messages.front();

    TManualClock clock;
    TMoviePlayback playback(clock);
    playback.Open(build.OutputFile);
    playback.Play();
    for (int frame = 0; frame < 3; ++frame) {
        // At 8 frames a second a frame lasts 125000 microseconds, so the clock stands at 60000,
        // 185000 and 310000, clear of every frame change and before the end at 375000.
        clock.Set(frame * 125000 + 60000);
        // Several updates at one clock time let the playback both show the due frame and read
        // ahead.
        for (int i = 0; i < 4; ++i) {
            playback.Update();
        }
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(playback.IsPlaying()) << playback.Error();
        ASSERT_GE(playback.FramePosition(), 0) << "a frame is shown";
        const TRgbImage& image = playback.Image();
        EXPECT_EQ(image.Width, playback.Width());
        EXPECT_EQ(image.Height, playback.Height());
        EXPECT_TRUE(Near(image.Pixel(image.Width / 2, image.Height / 2) & 0xffffff, colors[frame]));
    }
}

// In blocks of 16, a side of 100 needs 112, 1080 needs 1088, and 50x30 needs 64x32, while 8x6 is
// smaller than a single block.
INSTANTIATE_TEST_SUITE_P(Sizes, OurMovieSizes,
                         ::testing::Values(TSizeCase{"mp4", 100, 100}, TSizeCase{"mp4", 8, 6},
                                           TSizeCase{"mp4", 1920, 1080}, TSizeCase{"mov", 50, 30},
                                           TSizeCase{"webm", 100, 100},
                                           TSizeCase{"mkv", 100, 100}));

} // namespace
