// MP4, QuickTime and WebM as a browser plays them: Chromium (headless, software GL), whose
// demuxers, decoders and colour conversion are not libavformat's, plays every movie through,
// lasts its holds and shows each frame's colour, at SD and HD alike. The movies of a test go
// into one page load. A missing Chromium fails the test: the install script installs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "support/Chromium.h"
#include "support/Demux.h"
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

// H.264 with B-frames (MP4 and QuickTime store them in decoding order, behind an edit list):
// the first frame shows at 0, and every frame from its own start, for its own hold, to the end.
TEST(BrowserPlayback, ReorderedFramesShowFromZeroEachForItsHold) {
    av_log_set_level(AV_LOG_ERROR);
    const int holds[] = {1, 3, 1, 2, 4, 1, 1, 2, 1, 1, 3, 1, 2, 1, 1, 5}; // 30 periods
    const int fps = 10;
    const int width = 320, height = 240;
    TTempDir dir;
    std::vector<TBrowserMovie> probes;
    std::vector<int> shows; // the frame expected at each sample
    for (const char* extension : {"mp4", "mov"}) {
        TCompressHost build;
        build.FPS = fps;
        TBrowserMovie probe;
        int start = 0;
        for (int i = 0; i < static_cast<int>(std::size(holds)); ++i) {
            // Moving gradients (what B-frames are for), the centre in the frame's colour.
            TPicture p = MakePicture(width, height, i);
            const int* colour = Colours[i % 3];
            for (int y = height / 2 - 24; y < height / 2 + 24; ++y) {
                for (int x = width / 2 - 24; x < width / 2 + 24; ++x) {
                    uint8_t* px = &p.bgr[(static_cast<size_t>(y) * width + x) * 3];
                    px[0] = static_cast<uint8_t>(colour[2]);
                    px[1] = static_cast<uint8_t>(colour[1]);
                    px[2] = static_cast<uint8_t>(colour[0]);
                }
            }
            const std::string path = dir.File(std::string(extension) + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(p));
            build.FileNames.push_back(path);
            build.durations.push_back(holds[i]);
            const double at = (start + holds[i] / 2.0) / fps;
            probe.samples.push_back({i == 0 ? 0.02 : at, double(start) / fps});
            if (probes.empty()) {
                shows.push_back(i);
            }
            start += holds[i];
        }
        build.OutputFile = dir.File(std::string("reordered.") + extension);
        build.Confirm(mmioFOURCC('H', '2', '6', '4'), 6500, 0);
        build.BuildAVICompressed();
        ASSERT_TRUE(build.messages.empty()) << build.messages.front();
        // The movie has B-frames: some packet comes before one that is shown earlier.
        const TDemuxed demuxed = Demux(build.OutputFile, true, nullptr);
        bool reordered = false;
        for (size_t i = 1; i < demuxed.packets.size(); ++i) {
            reordered = reordered || demuxed.packets[i].pts < demuxed.packets[i - 1].pts;
        }
        EXPECT_TRUE(reordered) << extension;
        probe.path = build.OutputFile;
        probes.push_back(probe);
    }

    const TBrowserRun run = PlayInChromium(probes);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.movies.size(), probes.size());
    for (size_t n = 0; n < probes.size(); ++n) {
        SCOPED_TRACE(probes[n].path);
        const TBrowserSeen& seen = run.movies[n];
        ASSERT_EQ(seen.error, "");
        EXPECT_NEAR(seen.duration, 3.0, 0.0005);
        EXPECT_TRUE(seen.ended) << "stopped at " << seen.endedAt << " s";
        EXPECT_NEAR(seen.endedAt, 3.0, 0.0005);
        ASSERT_EQ(seen.frameStarts.size(), shows.size());
        for (size_t t = 0; t < shows.size(); ++t) {
            const TBrowserSample& sample = probes[n].samples[t];
            EXPECT_NEAR(seen.frameStarts[t], sample.FrameStart, 0.0005)
                << "the frame shown at " << sample.Time << " s";
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(seen.colours[t][static_cast<size_t>(c)], Colours[shows[t] % 3][c], 6)
                    << "at " << sample.Time << " s, channel "
                    << "RGB"[c];
            }
        }
    }
}

} // namespace
