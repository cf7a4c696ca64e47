// Where a soundtrack's samples fall on the timeline: a burst under one frame shows in that
// frame's columns and no others at every zoom, moves with the offset, keeps its time when a hold
// before it changes, and takes the gain.
#include <gtest/gtest.h>

#include "BurstSound.h"
#include "framelist/SoundLane.h"
#include "framelist/TimelineLayout.h"
#include "support/Fixtures.h"

namespace {

const std::vector<int32_t> Holds = {2, 1, 3, 2, 1, 4};
constexpr int Burst = 2; // the frame the burst lies under: periods 3 .. 5
constexpr int64_t SoundPeriods = 20;

struct TCase {
    int zoom;
    int64_t offset;
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << "zoom " << c.zoom << " offset " << c.offset;
}

class SoundLaneTest : public ::testing::TestWithParam<TCase> {
protected:
    SoundLaneTest() {
        layout.Reset(Holds);
        WriteBurst(dir.File("burst.wav"), SoundPeriods, layout.StartPeriod(Burst),
                   layout.StartPeriod(Burst + 1));
        lane.SetPeaks(
            std::make_shared<const TSoundPeaks>(TSoundPeaks::Read(dir.File("burst.wav"))));
    }
    // The columns 0 .. past the sound's end that show the burst, and those that show anything.
    void Shown(int zoom, std::vector<int64_t>& loud, std::vector<int64_t>& heard) const {
        const int64_t end = (SoundPeriods + 8) * zoom;
        const std::vector<TPeak> columns =
            lane.Columns(-8 * zoom, static_cast<int>(end + 8 * zoom), zoom, 10);
        for (size_t c = 0; c < columns.size(); ++c) {
            const int64_t x = static_cast<int64_t>(c) - 8 * zoom;
            if (columns[c].Max > 0.7f && columns[c].Min < -0.7f) {
                loud.push_back(x);
            }
            if (columns[c].Max != 0 || columns[c].Min != 0) {
                heard.push_back(x);
            }
        }
    }
    static std::vector<int64_t> Range(int64_t from, int64_t to) {
        std::vector<int64_t> r;
        for (int64_t x = from; x < to; ++x) {
            r.push_back(x);
        }
        return r;
    }

    TTempDir dir;
    TTimelineLayout layout;
    TSoundLane lane;
};

// Silent everywhere but in the columns of the periods the burst is heard in: with no offset,
// exactly frame Burst's cell, whatever the zoom.
TEST_P(SoundLaneTest, TheBurstStandsUnderItsPeriodsOnly) {
    const TCase c = GetParam();
    layout.SetZoom(c.zoom);
    lane.Place(c.offset, 1);
    std::vector<int64_t> loud, heard;
    Shown(c.zoom, loud, heard);
    const int64_t shift = c.offset * c.zoom;
    EXPECT_EQ(loud, Range(layout.Left(Burst) + shift, layout.Right(Burst) + shift));
    EXPECT_EQ(heard, loud); // the rest is silence, exactly
    EXPECT_EQ(lane.Span(c.zoom, 10), (TLaneSpan{shift, shift + SoundPeriods * c.zoom}));
    if (c.offset == 0) {
        for (const int64_t x : loud) {
            ASSERT_EQ(layout.FrameAt(x), Burst) << x;
        }
    }
}

// The sound keeps its time when a hold before it changes, as in the movie: the frames after
// the hold move over it, and the burst falls under other cells.
TEST_P(SoundLaneTest, AHoldChangeMovesTheFramesOverTheSound) {
    const TCase c = GetParam();
    layout.SetZoom(c.zoom);
    lane.Place(c.offset, 1);
    std::vector<int64_t> before, heard;
    Shown(c.zoom, before, heard);
    const int64_t cellBefore = layout.Left(Burst);
    layout.SetHold(0, Holds[0] + 2);
    EXPECT_EQ(layout.Left(Burst), cellBefore + 2 * c.zoom);
    std::vector<int64_t> after;
    heard.clear();
    Shown(c.zoom, after, heard);
    EXPECT_EQ(after, before);
    if (c.offset == 0) {
        // Periods 3 and 4 now belong to frames 0 and 1; frame Burst starts at period 5.
        EXPECT_EQ(layout.FrameAt(after.front()), 0);
        EXPECT_EQ(layout.FrameAt(after.back()), Burst);
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, SoundLaneTest,
                         ::testing::Values(TCase{1, 0}, TCase{3, 0}, TCase{4, 0}, TCase{7, 0},
                                           TCase{24, 0}, TCase{64, 0}, TCase{4, 3}, TCase{7, -2},
                                           TCase{64, -3}, TCase{1, 5}));

TEST(SoundLane, TheGainScalesThePeaksUpToFullScale) {
    TTempDir dir;
    WriteBurst(dir.File("burst.wav"), 4, 1, 2);
    TSoundLane lane;
    lane.SetPeaks(std::make_shared<const TSoundPeaks>(TSoundPeaks::Read(dir.File("burst.wav"))));
    const std::pair<double, float> cases[] = {
        {1.0, BurstLevel}, {0.5, BurstLevel / 2}, {2.0, 1.0f}, {0.0, 0.0f}};
    for (const auto& [gain, level] : cases) {
        lane.Place(0, gain);
        const std::vector<TPeak> c = lane.Columns(4, 4, 4, 10); // period 1
        for (const TPeak& p : c) {
            EXPECT_NEAR(p.Max, level, 0.01) << gain;
            EXPECT_NEAR(p.Min, -level, 0.01) << gain;
        }
    }
}

// Columns narrower than a sample (a 1 kHz sound at 100 frames a second, 64 pixels a period):
// the span starts at the offset's period and ends with the last sample's columns, each column
// of it shows the sound (one block here), and none outside it does.
TEST(SoundLane, ColumnsNarrowerThanASampleStayInTheSound) {
    TTempDir dir;
    TSoundData s = ClickTrack(1000, 1, 0.01, {}); // 10 samples, one period
    s.samples[4] = 0.5f;
    WriteWav(dir.File("short.wav"), s);
    TSoundLane lane;
    lane.SetPeaks(std::make_shared<const TSoundPeaks>(TSoundPeaks::Read(dir.File("short.wav"))));
    lane.Place(1, 1);
    const TLaneSpan span = lane.Span(64, 100);
    EXPECT_NEAR(static_cast<double>(span.From), 64, 4);
    EXPECT_NEAR(static_cast<double>(span.To), 128, 4);
    EXPECT_EQ(lane.SampleAt(span.From, 64, 100), 0);
    EXPECT_LT(lane.SampleAt(span.From - 1, 64, 100), 0);
    EXPECT_EQ(lane.SampleAt(span.To - 1, 64, 100), 9);
    EXPECT_EQ(lane.SampleAt(span.To, 64, 100), 10);
    const std::vector<TPeak> c = lane.Columns(0, 200, 64, 100);
    for (int x = 0; x < 200; ++x) {
        const bool in = x >= span.From && x < span.To;
        EXPECT_EQ(c[static_cast<size_t>(x)].Max > 0.4f, in) << x;
    }
}

TEST(SoundLane, WithoutPeaksEverythingIsSilent) {
    TSoundLane lane;
    lane.Place(3, 1);
    EXPECT_TRUE(lane.Span(4, 10).Empty());
    EXPECT_EQ(lane.Columns(0, 8, 4, 10), std::vector<TPeak>(8));
}

} // namespace
