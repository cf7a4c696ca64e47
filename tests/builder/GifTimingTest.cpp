// GIF delays as players honour them, read back by Pillow and by a walk of the file's own
// blocks: no frame under 2 hundredths; above 50 frames per second a frame that would end within
// 2 hundredths of the frame shown before is merged into the one after it, the ends staying the
// list's own rounded ends (no drift), and the build says how many once. Long holds go on in
// pieces none of which is under 2 hundredths either; a frame that brings back the first
// frame's colours shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/Movie.h"
#include "support/Pillow.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The delay of each graphic control extension, in hundredths, and its disposal.
struct TGifControl {
    int delay = 0;
    int disposal = 0;
};

// Walks the blocks of a GIF; an error when they do not add up to a whole file.
std::vector<TGifControl> ReadControls(const std::vector<uint8_t>& b, std::string& error) {
    std::vector<TGifControl> controls;
    size_t at = 13;
    if (b.size() < at || std::string(b.begin(), b.begin() + 3) != "GIF") {
        error = "no GIF header";
        return controls;
    }
    at += (b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0u;
    const auto skipSubBlocks = [&] {
        while (at < b.size() && b[at] != 0) {
            at += 1 + b[at];
        }
        ++at;
    };
    while (at < b.size() && b[at] != 0x3B) {
        if (b[at] == 0x21 && at + 1 < b.size()) {
            if (b[at + 1] == 0xF9 && at + 7 < b.size()) {
                controls.push_back({static_cast<int>(LE16At(b, at + 4)), (b[at + 3] >> 2) & 7});
            }
            at += 2;
            skipSubBlocks();
        } else if (b[at] == 0x2C && at + 10 < b.size()) {
            const uint8_t flags = b[at + 9];
            at += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u) + 1; // + LZW code size
            skipSubBlocks();
        } else {
            error = "a block of unknown kind at " + std::to_string(at);
            return controls;
        }
    }
    if (at >= b.size()) {
        error = "no trailer";
    }
    return controls;
}

// A flat picture whose colour tells frame i from the others.
TPicture Flat(int i) {
    TPicture p{16, 8, std::vector<uint8_t>(16 * 8 * 3)};
    for (size_t at = 0; at < p.bgr.size(); at += 3) {
        p.bgr[at] = static_cast<uint8_t>(200 - 10 * (i % 20));
        p.bgr[at + 1] = 100;
        p.bgr[at + 2] = static_cast<uint8_t>(12 * (i % 20));
    }
    return p;
}

// Which of the first 20 frames' colours a Pillow frame shows at its corner (-1: none).
int FrameShown(const TRgba& f) {
    for (int i = 0; i < 20; ++i) {
        const std::vector<uint8_t>& want = Flat(i).bgr;
        bool near = f.bgra[3] == 255;
        for (int c = 0; c < 3; ++c) {
            near = near && std::abs(f.bgra[c] - want[c]) <= 2;
        }
        if (near) {
            return i;
        }
    }
    return -1;
}

class GifTiming : public ::testing::Test {
protected:
    void SetUp() override { av_log_set_level(AV_LOG_ERROR); }

    // The list: frame i of picture pictures[i] (Flat(i) when none given), held durations[i].
    void Build(int fps, const std::vector<int32_t>& durations, const char* code = "GIFF",
               const std::vector<int>& pictures = {}) {
        host.reset(); // each build its own host, which answers the options dialog
        host = std::make_unique<TCompressHost>();
        TCompressHost& build = *host;
        for (size_t i = 0; i < durations.size(); ++i) {
            const int picture = i < pictures.size() ? pictures[i] : static_cast<int>(i);
            const std::string path = dir.File("f" + std::to_string(picture) + ".bmp");
            WriteBytes(path, BmpOf(Flat(picture)));
            build.FileNames.push_back(path);
        }
        build.durations = durations;
        build.FPS = fps;
        build.OutputFile = dir.File(std::string(code) + ".gif");
        build.Confirm(mmioFOURCC(code[0], code[1], code[2], code[3]), 6500, 0);
        build.BuildAVICompressed();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    }

    // The delays in hundredths, as Pillow and the file's blocks give them (which must agree).
    std::vector<int> Delays(bool pixels = false) {
        const TCompressHost& build = *host;
        std::string error;
        const std::vector<TGifControl> controls = ReadControls(ReadBytes(build.OutputFile), error);
        EXPECT_EQ(error, "");
        read = ReadWithPillow(build.OutputFile, pixels);
        EXPECT_EQ(read.error, "");
        std::vector<int> delays;
        for (const TGifControl& c : controls) {
            delays.push_back(c.delay);
        }
        std::vector<int> pillow;
        for (const double ms : read.durations) {
            pillow.push_back(static_cast<int>(std::lround(ms / 10)));
        }
        EXPECT_EQ(pillow, delays) << "Pillow and the file's blocks";
        return delays;
    }

    std::vector<std::string> MergeNotes() const {
        std::vector<std::string> found;
        for (const std::string& n : host->notes) {
            if (n.find("merged") != std::string::npos) {
                found.push_back(n);
            }
        }
        return found;
    }

    TTempDir dir;
    std::unique_ptr<TCompressHost> host;
    TPillowFrames read;
};

const std::string MergeNote = " frames were merged into the frames after them: GIF players show "
                              "a frame of less than 2 hundredths of a second for 10 hundredths.";

// Each frame at 100 a second lasts one hundredth: every other one is merged into the next, which
// is shown for 2; the total stays 12.
TEST_F(GifTiming, TwelveFramesAtAHundredASecondLastTwoHundredthsEachAndTwelveInAll) {
    for (const char* code : {"GIFF", "GIFM"}) {
        Build(100, std::vector<int32_t>(12, 1), code);
        const std::vector<int> delays = Delays(true);
        EXPECT_EQ(delays, std::vector<int>(6, 2)) << code;
        ASSERT_EQ(read.frames.size(), 6u) << code;
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(FrameShown(read.frames[i]), static_cast<int>(2 * i + 1))
                << code << ": the frame shown at the end of each step, GIF frame " << i;
        }
        EXPECT_EQ(MergeNotes(), std::vector<std::string>{"6 of 12" + MergeNote}) << code;
    }
}

// Ends at 60 a second round to 2, 3, 5, 7, 8, ...: each frame written ends where a frame of the
// list ends, rounded, so that after 600 frames the movie is exactly 10 s long.
TEST_F(GifTiming, SixHundredFramesAtSixtyASecondHaveNoDelayUnderTwoAndNoDrift) {
    Build(60, std::vector<int32_t>(600, 1));
    const std::vector<int> delays = Delays();
    ASSERT_FALSE(delays.empty());
    int end = 0;
    int frame = 0; // the list frame whose rounded end the GIF frame's end must be
    for (size_t i = 0; i < delays.size(); ++i) {
        EXPECT_GE(delays[i], 2) << "GIF frame " << i;
        end += delays[i];
        while (frame < 600 && std::lround((frame + 1) * 100 / 60.0) < end) {
            ++frame;
        }
        ASSERT_LT(frame, 600) << "GIF frame " << i << " ends past the list";
        EXPECT_EQ(std::lround((frame + 1) * 100 / 60.0), end)
            << "GIF frame " << i << " ends where no list frame does";
    }
    EXPECT_EQ(end, 1000);
    const int merged = 600 - static_cast<int>(delays.size());
    EXPECT_GT(merged, 0);
    EXPECT_EQ(MergeNotes(),
              std::vector<std::string>{std::to_string(merged) + " of 600" + MergeNote});
}

struct TMergeCase {
    const char* name;
    int fps;
    std::vector<int32_t> durations;
    std::vector<int> delays; // hundredths
    std::vector<int> shown;  // the list frame each GIF frame shows
    int merged;
};

void PrintTo(const TMergeCase& c, std::ostream* os) {
    *os << c.name;
}

class GifMerges : public GifTiming, public ::testing::WithParamInterface<TMergeCase> {};

TEST_P(GifMerges, KeepTheTotalAndShowTheFrameAtTheEndOfEachStep) {
    const TMergeCase& t = GetParam();
    Build(t.fps, t.durations);
    EXPECT_EQ(Delays(true), t.delays);
    std::vector<int> shown;
    for (const TRgba& f : read.frames) {
        shown.push_back(FrameShown(f));
    }
    EXPECT_EQ(shown, t.shown);
    const std::string count =
        std::to_string(t.merged) + " of " + std::to_string(t.durations.size());
    EXPECT_EQ(MergeNotes(), t.merged == 0 ? std::vector<std::string>{}
                                          : std::vector<std::string>{count + MergeNote});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifMerges,
    ::testing::Values(
        // At 50 a second every frame lasts 2 hundredths already.
        TMergeCase{"FiftyASecond", 50, {1, 1, 1, 1}, {2, 2, 2, 2}, {0, 1, 2, 3}, 0},
        // The last frame is shown: alone it would last 1, so it takes the place of the one
        // before, which 2 hundredths earlier would last only 1 itself.
        TMergeCase{"AShortLastFrame", 100, {1, 1, 1}, {3}, {2}, 2},
        // Cut short instead where the frame before keeps 2.
        TMergeCase{"AShortLastFrameAfterALongOne", 100, {1, 4, 1}, {4, 2}, {1, 2}, 1},
        // Holds of their own lengths in between.
        TMergeCase{"MixedHolds", 100, {1, 5, 1, 1}, {6, 2}, {1, 3}, 2},
        // One frame shorter than any player shows lasts the least it can.
        TMergeCase{"AMovieOfOneHundredth", 100, {1}, {2}, {0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A hold longer than one delay holds (655.35 s) goes on in more, none of them under 2.
class GifLongHolds : public GifTiming, public ::testing::WithParamInterface<int32_t> {};

TEST_P(GifLongHolds, GoOnInPiecesOfTwoHundredthsOrMore) {
    Build(100, {GetParam(), 2});
    const std::vector<int> delays = Delays();
    ASSERT_GE(delays.size(), 2u);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end() - 1, 0), GetParam());
    EXPECT_EQ(delays.back(), 2);
    for (const int d : delays) {
        EXPECT_GE(d, 2);
        EXPECT_LE(d, 65535);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, GifLongHolds, ::testing::Values(65535, 65536, 65537, 131071));

// The encoder takes a palette it saw first for one the frame before had too: frames that bring
// back the first frame's colours after others must show them, not the frame before.
TEST_F(GifTiming, AFrameThatBringsBackTheFirstFramesColoursShowsThem) {
    for (const char* code : {"GIFF", "GIFM"}) {
        Build(8, {1, 1, 1, 1, 1}, code, {0, 1, 0, 0, 1});
        Delays(true);
        std::vector<int> shown;
        for (const TRgba& f : read.frames) {
            shown.push_back(FrameShown(f));
        }
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 0, 1})) << code;
        const TDecodedMovie movie = DecodeMovie(host->OutputFile, nullptr);
        ASSERT_EQ(movie.error, "") << code;
        ASSERT_EQ(movie.frames.size(), 5u) << code;
        EXPECT_LE(MaxDifference(movie.frames[2].picture, Flat(0)), 2) << code << ": libavcodec";
    }
}

} // namespace
