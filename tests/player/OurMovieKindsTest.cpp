// Movies of every kind the builders write but AVI (whose road OurAviFilesTest plays), played
// back: each frame on screen from its start to its end, the last one's hold included, then the
// end; and again from the start.
#include <gtest/gtest.h>

#include <string>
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

// Three single-colour bitmaps go through the builder into a movie, the output file's extension
// choosing its kind, and the result is played twice against a manual clock. At times just before
// and just after each change, the centre pixel is compared with the colour due. The builder must
// finish without messages before anything is played.
constexpr uint32_t Red = 0xff0000;
constexpr uint32_t Green = 0x00ff00;
constexpr uint32_t Blue = 0x0000ff;

// The picture stores blue, green, red, so the low byte of rgb goes first.
TPicture Solid(uint32_t rgb) {
    TPicture p{32, 32, {}};
    for (int i = 0; i < 32 * 32; ++i) {
        p.bgr.insert(p.bgr.end(), {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb >> 16)});
    }
    return p;
}

// The largest difference in any one channel, not the sum: 0xff0000 against 0xf80304 gives 7.
int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                 static_cast<int>((b >> shift) & 0xff)));
    }
    return d;
}

class OurMovieKinds : public ::testing::TestWithParam<const char*> {};

TEST_P(OurMovieKinds, DurationsOneThreeTwoAtEightFramesASecondPlayAtTheirTimes) {
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    TCompressHost build;
    const uint32_t colors[] = {Red, Green, Blue};
    for (int i = 0; i < 3; ++i) {
        build.FileNames.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
        WriteBytes(build.FileNames.back(), BmpOf(Solid(colors[i])));
    }
    build.OutputFile = dir.File(std::string("out.") + GetParam());
    build.FPS = 8;
    build.durations = {1, 3, 2};
    build.BuildAVI();
    // The text after the assertion is evaluated only when it fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(build.messages.empty()) << build.messages.front();

    TManualClock clock;
    TMoviePlayback playback(clock);
    playback.Open(build.OutputFile);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first play" : "played again");
        const int64_t start = 1000000 + run * 2000000;
        clock.Set(start);
        playback.Play();
        // Milliseconds clear of each change by more than GIF's hundredths round.
        struct TStep {
            int64_t Ms;
            uint32_t Color;
        } const steps[] = {{0, Red},     {119, Red},  {131, Green},
                           {494, Green}, {506, Blue}, {744, Blue}};
        // At 8 frames per second the changes fall at 125, 500 and 750 ms, and each is tested 6 ms
        // to either side. Blue is still expected at 744: here the last frame keeps both of its
        // periods.
        for (const TStep& step : steps) {
            clock.Set(start + step.Ms * 1000);
            for (int i = 0; i < 4; ++i) {
                playback.Update();
            }
            SCOPED_TRACE("at " + std::to_string(step.Ms) + " ms");
            ASSERT_TRUE(playback.IsPlaying()) << playback.Error();
            ASSERT_FALSE(playback.Image().Empty());
            const TRgbImage& image = playback.Image();
            // Some of these kinds compress with loss, so colours only have to be close.
            EXPECT_LE(Distance(image.Pixel(16, 16) & 0xffffff, step.Color), 12);
        }
        clock.Set(start + 756000);
        for (int i = 0; i < 4; ++i) {
            playback.Update();
        }
        EXPECT_TRUE(playback.Ended());
        EXPECT_FALSE(playback.Failed()) << playback.Error();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OurMovieKinds,
                         ::testing::Values("mp4", "mov", "mkv", "webm", "gif", "apng", "webp"));

} // namespace
