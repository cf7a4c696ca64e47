// The waveform's peaks: where the loud part of a sound falls, and at every zoom the same peaks
// as the samples themselves give.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sound/SoundPeaks.h"
#include "support/Fixtures.h"
#include "support/SoundFiles.h"

namespace {

TEST(SoundPeaks, LoudPartLandsInItsColumns) {
    TTempDir dir;
    TSoundData s = ClickTrack(8000, 2, 2.0, {});
    for (size_t i = 8000; i < 12000; ++i) { // 1.0 .. 1.5 s, one channel only
        s.samples[i * 2] = 0.8f * (i % 2 ? 1.0f : -1.0f);
    }
    WriteWav(dir.File("a.wav"), s);
    const TSoundPeaks peaks = TSoundPeaks::Read(dir.File("a.wav"));
    EXPECT_EQ(peaks.Rate(), 8000);
    EXPECT_EQ(peaks.Samples(), 16000);
    const std::vector<TPeak> columns = peaks.Columns(0, 2, 20);
    ASSERT_EQ(columns.size(), 20u);
    for (int c = 0; c < 20; ++c) {
        if (c == 9 || c == 15) {
            continue; // a block may reach across the edge
        }
        const bool loud = c >= 10 && c < 15;
        EXPECT_NEAR(columns[c].Max, loud ? 0.8 : 0.0, 0.01) << c;
        EXPECT_NEAR(columns[c].Min, loud ? -0.8 : 0.0, 0.01) << c;
    }
    // Past the end: silent columns, not a failure.
    for (const TPeak& p : peaks.Columns(1.9, 10, 8)) {
        EXPECT_LE(p.Max, 0.8f);
    }
    EXPECT_EQ(peaks.Columns(3, 4, 4), std::vector<TPeak>(4));
    EXPECT_TRUE(peaks.Columns(1, 0, 4) == std::vector<TPeak>(4));
}

// Any range at any zoom gives, per column, the lowest and highest sample of the blocks under it,
// as a plain pass over the samples finds them.
TEST(SoundPeaks, EveryZoomMatchesThePlainPass) {
    TTempDir dir;
    TSoundData s;
    s.rate = 8000;
    s.channels = 1;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-1, 1);
    for (int i = 0; i < 8000 * 30; ++i) {
        const float envelope = static_cast<float>(std::fabs(std::sin(i / 9000.0)));
        s.samples.push_back(level(random) * envelope);
    }
    WriteWav(dir.File("a.wav"), s);
    const TSoundPeaks peaks = TSoundPeaks::Read(dir.File("a.wav"));
    const int block = peaks.BlockSamples();
    std::vector<float> stored; // the samples as the file holds them
    for (float v : s.samples) {
        stored.push_back(static_cast<float>(static_cast<int16_t>(std::lrint(v * 32767))) /
                         32768.0f);
    }
    std::uniform_real_distribution<double> at(0, 30);
    for (int trial = 0; trial < 40; ++trial) {
        double from = at(random);
        double to = at(random);
        if (from > to) {
            std::swap(from, to);
        }
        const int columns = 1 + trial * 7;
        const std::vector<TPeak> got = peaks.Columns(from, to, columns);
        for (int c = 0; c < columns; ++c) {
            const double t0 = from + (to - from) * c / columns;
            const double t1 = from + (to - from) * (c + 1) / columns;
            int64_t first = static_cast<int64_t>(std::floor(t0 * 8000 / block)) * block;
            int64_t last = static_cast<int64_t>(std::ceil(t1 * 8000 / block)) * block;
            last = std::max(last, first + block);
            TPeak want{1, -1};
            for (int64_t i = first; i < last && i < static_cast<int64_t>(stored.size()); ++i) {
                want.Min = std::min(want.Min, stored[static_cast<size_t>(i)]);
                want.Max = std::max(want.Max, stored[static_cast<size_t>(i)]);
            }
            ASSERT_FLOAT_EQ(got[c].Min, want.Min) << trial << " column " << c;
            ASSERT_FLOAT_EQ(got[c].Max, want.Max) << trial << " column " << c;
        }
    }
}

// A range before the sound's start is silence, not the sound's first block.
TEST(SoundPeaks, BeforeTheStartIsSilent) {
    TTempDir dir;
    TSoundData s = ClickTrack(8000, 1, 1.0, {0.0}); // loud from the first sample
    WriteWav(dir.File("a.wav"), s);
    const TSoundPeaks peaks = TSoundPeaks::Read(dir.File("a.wav"));
    EXPECT_EQ(peaks.Columns(-2, 0, 4), std::vector<TPeak>(4));
    const std::vector<TPeak> across = peaks.Columns(-1, 1, 2);
    EXPECT_EQ(across[0], TPeak{});
    EXPECT_GT(across[1].Max, 0.9f);
    EXPECT_EQ(peaks.Samples(-100, 0), TPeak{});
    EXPECT_GT(peaks.Samples(-100, 1).Max, 0.9f);
}

// Samples gives the peak of the blocks that hold the range: a loud sample counts in exactly the
// ranges that share a block with it, and outside the sound there is nothing.
TEST(SoundPeaks, SamplesTakeTheBlocksHoldingThem) {
    TTempDir dir;
    TSoundData s = ClickTrack(8000, 1, 1.0, {});
    s.samples[1000] = 0.5f; // in block 15 (960 .. 1023)
    WriteWav(dir.File("a.wav"), s);
    const TSoundPeaks peaks = TSoundPeaks::Read(dir.File("a.wav"));
    ASSERT_EQ(peaks.BlockSamples(), 64);
    EXPECT_NEAR(peaks.Samples(960, 961).Max, 0.5, 0.001);
    EXPECT_NEAR(peaks.Samples(1023, 1024).Max, 0.5, 0.001);
    EXPECT_NEAR(peaks.Samples(0, 8000).Max, 0.5, 0.001);
    EXPECT_EQ(peaks.Samples(0, 960), TPeak{});
    EXPECT_EQ(peaks.Samples(1024, 8000), TPeak{});
    EXPECT_EQ(peaks.Samples(8000, 9000), TPeak{});
    EXPECT_EQ(peaks.Samples(500, 500), TPeak{});
}

// A read told to stop ends at once with a part of the sound; one never told reads it all.
TEST(SoundPeaks, AStoppedReadEndsEarly) {
    TTempDir dir;
    WriteWav(dir.File("a.wav"), ClickTrack(48000, 2, 20.0, {}));
    std::atomic<bool> stop{true};
    EXPECT_LT(TSoundPeaks::Read(dir.File("a.wav"), &stop).Samples(), 48000);
    stop = false;
    EXPECT_EQ(TSoundPeaks::Read(dir.File("a.wav"), &stop).Samples(), 48000 * 20);
}

} // namespace
