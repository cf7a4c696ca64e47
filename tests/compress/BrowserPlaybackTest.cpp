// MP4, QuickTime and WebM as a browser plays them: Chromium (headless, software GL), whose
// demuxers, decoders and colour conversion are not libavformat's, plays every movie through,
// lasts its holds and shows each frame's colour, at SD and HD alike. The movies of a test go
// into one page load. A missing Chromium fails the test: the install script installs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "support/Chromium.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Holds 1, 3 and 2 at 8 frames a second: 0.125, 0.375 and 0.25 s. The middle frame's colour
// came out as (28,152,89) at HD when converted with BT.601 and left untagged. Chromium's own
// conversion from BT.709 is a few levels off for strong blues and yellows (its fixed-point
// blue factor), so the colours are ones it shows within a level or two.
const int Colours[3][3] = {{200, 40, 40}, {40, 170, 90}, {220, 200, 150}};
// Where each is read: the middle of each hold, and late in the second and third (the last
// hold must last to the end); the frame shown there and when it starts.
const double Times[] = {0.0625, 0.3125, 0.47, 0.625, 0.73};
const int Shows[] = {0, 1, 1, 2, 2};
const double Starts[] = {0, 0.125, 0.5};

struct TMovie {
    const char* code; // empty: the container's default
    const char* extension;
    int width;
    int height;
};

std::string NameOf(const TMovie& m) {
    return std::string(*m.code ? m.code : "default") + "." + m.extension + " " +
           std::to_string(m.width) + "x" + std::to_string(m.height);
}

TEST(BrowserPlayback, MoviesPlayForTheirHoldsInTheirColoursAtEverySize) {
    av_log_set_level(AV_LOG_ERROR);
    const TMovie movies[] = {
        {"", "mp4", 320, 240},      {"", "mp4", 1280, 720},     {"H264", "mp4", 320, 240},
        {"H264", "mp4", 1280, 720}, {"", "mov", 320, 240},      {"", "mov", 1280, 720},
        {"H264", "mov", 320, 240},  {"H264", "mov", 1280, 720}, {"", "webm", 320, 240},
        {"", "webm", 1280, 720},    {"VP90", "webm", 320, 240}, {"VP90", "webm", 1280, 720},
    };
    TTempDir dir;
    std::vector<TBrowserMovie> probes;
    for (size_t n = 0; n < std::size(movies); ++n) {
        const TMovie& m = movies[n];
        TCompressHost build;
        build.FPS = 8;
        build.durations = {1, 3, 2};
        for (int i = 0; i < 3; ++i) {
            TPicture p{m.width, m.height, {}};
            for (int px = 0; px < m.width * m.height; ++px) {
                p.bgr.insert(p.bgr.end(), {static_cast<uint8_t>(Colours[i][2]),
                                           static_cast<uint8_t>(Colours[i][1]),
                                           static_cast<uint8_t>(Colours[i][0])});
            }
            const std::string path = dir.File(std::to_string(n) + "_" + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(p));
            build.FileNames.push_back(path);
        }
        build.OutputFile = dir.File(std::to_string(n) + "." + m.extension);
        if (*m.code) {
            build.Confirm(mmioFOURCC(m.code[0], m.code[1], m.code[2], m.code[3]), 6500, 0);
            build.BuildAVICompressed();
        } else {
            build.BuildAVI();
        }
        ASSERT_TRUE(build.messages.empty()) << NameOf(m) << ": " << build.messages.front();
        TBrowserMovie probe{build.OutputFile, {}};
        for (size_t t = 0; t < std::size(Times); ++t) {
            probe.samples.push_back({Times[t], Starts[Shows[t]]});
        }
        probes.push_back(probe);
    }

    const TBrowserRun run = PlayInChromium(probes);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.movies.size(), std::size(movies));
    for (size_t n = 0; n < std::size(movies); ++n) {
        SCOPED_TRACE(NameOf(movies[n]));
        const TBrowserSeen& seen = run.movies[n];
        ASSERT_EQ(seen.error, "");
        EXPECT_EQ(seen.width, movies[n].width);
        EXPECT_EQ(seen.height, movies[n].height);
        EXPECT_NEAR(seen.duration, 0.75, 0.0005);
        EXPECT_TRUE(seen.ended) << "stopped at " << seen.endedAt << " s";
        EXPECT_NEAR(seen.endedAt, 0.75, 0.0005);
        ASSERT_EQ(seen.colours.size(), std::size(Times));
        for (size_t t = 0; t < std::size(Times); ++t) {
            EXPECT_NEAR(seen.frameStarts[t], Starts[Shows[t]], 0.0005)
                << "the frame shown at " << Times[t] << " s";
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(seen.colours[t][static_cast<size_t>(c)], Colours[Shows[t]][c], 4)
                    << "at " << Times[t] << " s, channel "
                    << "RGB"[c];
            }
        }
    }
}

// What the page says of a file it cannot play: the check does not pass it by.
TEST(BrowserPlayback, AFileThatIsNoMovieIsReportedAsNotPlaying) {
    TTempDir dir;
    WriteBytes(dir.File("junk.mp4"), std::vector<uint8_t>(4096, 0x5a));
    const TBrowserRun run = PlayInChromium({{dir.File("junk.mp4"), {{0.1, 0}}}});
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.movies.size(), 1u);
    EXPECT_NE(run.movies[0].error, "");
}

} // namespace
