// The memory rule that sets how many workers a build encodes on by default: the budget for a
// frame size, the encoders of an animated WebP it gives, and the peaks of real builds at HD
// (WebP, GIF with a palette per frame) against it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "common/Cores.h"
#include "compress/MovieFormats.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/PeakMemory.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int64_t MiB = int64_t{1} << 20;
constexpr int64_t GiB = int64_t{1} << 30;

struct TBudgetCase {
    int width, height;
    int64_t physical;
    int64_t budget; // bytes
};

void PrintTo(const TBudgetCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " on " << c.physical / MiB << " MiB";
}

class WorkersBudget : public testing::TestWithParam<TBudgetCase> {};

TEST_P(WorkersBudget, IsTheHdBudgetUpToHdThenGrowsWithinAnEighthOfMemory) {
    const TBudgetCase& c = GetParam();
    EXPECT_NEAR(static_cast<double>(FrameWorkersBudget(int64_t{c.width} * c.height, c.physical)),
                static_cast<double>(c.budget), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WorkersBudget,
    testing::Values(TBudgetCase{640, 480, 16 * GiB, 240 * MiB},
                    TBudgetCase{1920, 1080, 256 * GiB, 240 * MiB}, // HD: whatever the machine
                    TBudgetCase{1920, 1080, 0, 240 * MiB},         // the system did not say
                    // (3686400 / 2073600)^2 = 256 / 81 of it
                    TBudgetCase{2560, 1440, 64 * GiB, 240 * MiB * 256 / 81},
                    TBudgetCase{4032, 3024, 24 * GiB, 3 * GiB}, // an eighth
                    TBudgetCase{4032, 3024, 1 * GiB, 240 * MiB}));

TEST(WorkersWithin, TakesAtLeastOneAndAtMostTheCores) {
    EXPECT_EQ(WorkersWithin(240 * MiB, 96 * MiB, 15), 2);
    EXPECT_EQ(WorkersWithin(240 * MiB, 1, 15), 15);
    EXPECT_EQ(WorkersWithin(1, 240 * MiB, 15), 1);
    EXPECT_EQ(WorkersWithin(240 * MiB, 0, 3), 3);
    EXPECT_EQ(WorkersWithin(240 * MiB, 1, 0), 1);
}

struct TEncodersCase {
    int width, height;
    int64_t physical;
    int cores;
    int encoders;
};

void PrintTo(const TEncodersCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " on " << c.physical / GiB << " GiB, " << c.cores
        << " cores";
}

class WebpEncoders : public testing::TestWithParam<TEncodersCase> {};

// Each encoder holds 64 MiB and 16 bytes a pixel.
TEST_P(WebpEncoders, AreAsManyAsTheBudgetHolds) {
    const TEncodersCase& c = GetParam();
    EXPECT_EQ(::WebpEncoders(int64_t{c.width} * c.height, c.physical, c.cores), c.encoders);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WebpEncoders,
                         testing::Values(TEncodersCase{640, 480, 24 * GiB, 15, 3},
                                         TEncodersCase{1920, 1080, 24 * GiB, 15, 2},
                                         TEncodersCase{1920, 1080, 256 * GiB, 64, 2},
                                         TEncodersCase{4032, 3024, 24 * GiB, 15, 12},
                                         TEncodersCase{4032, 3024, 64 * GiB, 15, 15},
                                         TEncodersCase{4032, 3024, 64 * GiB, 2, 2},
                                         TEncodersCase{4032, 3024, 1 * GiB, 15, 1}));

// Frames of noise under a moving square: every frame changes, as a film's do.
std::vector<std::string> WriteFrames(const TTempDir& dir, int width, int height, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        TPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
        uint32_t seed = 7u + static_cast<uint32_t>(i);
        for (size_t at = 0; at < p.bgr.size(); at += 3) {
            seed = seed * 1664525u + 1013904223u;
            const size_t x = (at / 3) % width, y = (at / 3) / width;
            const bool square = x / 64 == size_t(i) % 8 && y < 256;
            for (int c = 0; c < 3; ++c) {
                p.bgr[at + c] = square ? uint8_t(200 - 20 * c) : uint8_t(x + y + (seed >> 30));
            }
        }
        names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
        WriteBytes(names.back(), BmpOf(p));
    }
    return names;
}

// What a default build may add to the process's peak. Under AddressSanitizer its shadow memory
// and its quarantine count too.
#if defined(__SANITIZE_ADDRESS__)
constexpr long Loose = 3;
#else
constexpr long Loose = 1;
#endif

long BuildPeakKb(const std::vector<std::string>& names, const char* code, const std::string& out,
                 int jobs) {
    TCompressHost build;
    build.FileNames = names;
    build.durations.assign(names.size(), 1);
    build.FPS = 8;
    build.Jobs = jobs;
    build.OutputFile = out;
    build.Confirm(mmioFOURCC(code[0], code[1], code[2], code[3]), 6500, 0);
    const TPeakGrowth peak;
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    return peak.Kb();
}

// Lossless WebP at 1920 x 1080 on every core the machine has: the encoders the budget holds,
// under 300 MiB with the frames read ahead (the program itself aside); before the rule, the
// same build took 1.3 GiB on 15 cores.
TEST(WorkersBudgetPeak, AWebpOfHdFramesStaysUnder300MiB) {
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    const std::vector<std::string> names = WriteFrames(dir, 1920, 1080, 8);
    const long kb = BuildPeakKb(names, "WEBL", dir.File("out.webp"), 0);
    EXPECT_LT(kb, Loose * 300 * 1024) << "KiB at the peak beyond the start";
    EXPECT_GT(ReadBytes(dir.File("out.webp")).size(), 8u * 1000);
}

// GIF with a palette per frame: each worker's graph holds 32 MiB of libavfilter's tables, so
// the default build adds one graph to the one of a build on one thread (five before the rule).
TEST(WorkersBudgetPeak, AGifWithAPalettePerFrameAddsOneGraph) {
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    const std::vector<std::string> names = WriteFrames(dir, 640, 480, 24);
    const long kb = BuildPeakKb(names, "GIFF", dir.File("out.gif"), 0);
    EXPECT_LT(kb, Loose * 112 * 1024) << "KiB at the peak beyond the start";
}

} // namespace
