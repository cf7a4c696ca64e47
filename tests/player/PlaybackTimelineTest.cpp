// The timing model: a position is on screen from TimeOf(position) until TimeOf(position + 1), for
// whole and fractional rates and from any start.
#include "player/PlaybackTimeline.h"

#include <gtest/gtest.h>

namespace {

struct TRateCase {
    int Num;
    int Den;
    int64_t StartPosition;
    int64_t StartTime;
};

class PlaybackTimelineTest : public testing::TestWithParam<TRateCase> {};

TEST_P(PlaybackTimelineTest, EachPositionStartsExactlyAtItsTime) {
    const TRateCase c = GetParam();
    TPlaybackTimeline timeline(c.Num, c.Den);
    timeline.Start(c.StartPosition, c.StartTime);
    std::vector<int64_t> positions;
    for (int64_t p = c.StartPosition; p < c.StartPosition + 300; ++p) {
        positions.push_back(p);
    }
    positions.push_back(c.StartPosition + 2147483647LL); // a 32-bit position far into a movie
    for (int64_t p : positions) {
        const int64_t time = timeline.TimeOf(p);
        EXPECT_EQ(timeline.PositionAt(time), p) << "at position " << p;
        if (p > c.StartPosition) {
            EXPECT_EQ(timeline.PositionAt(time - 1), p - 1) << "just before position " << p;
            EXPECT_GT(time, timeline.TimeOf(p - 1));
        }
    }
}

TEST_P(PlaybackTimelineTest, TimesBeforeTheStartShowTheStartPosition) {
    const TRateCase c = GetParam();
    TPlaybackTimeline timeline(c.Num, c.Den);
    timeline.Start(c.StartPosition, c.StartTime);
    EXPECT_EQ(timeline.PositionAt(c.StartTime - 1000000), c.StartPosition);
    EXPECT_EQ(timeline.TimeOf(c.StartPosition - 5), c.StartTime);
}

INSTANTIATE_TEST_SUITE_P(Rates, PlaybackTimelineTest,
                         testing::Values(TRateCase{1, 8, 0, 0}, TRateCase{1, 30, 0, 0},
                                         TRateCase{1001, 30000, 0, 0}, TRateCase{1, 1, 0, 0},
                                         TRateCase{1, 10000, 0, 0}, TRateCase{7, 3, 0, 0},
                                         TRateCase{1, 8, 7, 123456789},
                                         TRateCase{1001, 24000, 1000, 5}),
                         [](const auto& info) {
                             const TRateCase& c = info.param;
                             return std::to_string(c.Num) + "_" + std::to_string(c.Den) + "_from_" +
                                    std::to_string(c.StartPosition);
                         });

TEST(PlaybackTimeline, EightFramesPerSecondGivesEighthsOfASecond) {
    TPlaybackTimeline timeline(1, 8);
    timeline.Start(0, 0);
    EXPECT_EQ(timeline.TimeOf(1), 125000);
    EXPECT_EQ(timeline.TimeOf(4), 500000);
    EXPECT_EQ(timeline.TimeOf(5), 625000);
    EXPECT_EQ(timeline.PositionAt(624999), 4);
}

TEST(PlaybackTimeline, NtscRateRoundsTheFrameTimeUp) {
    TPlaybackTimeline timeline(1001, 30000);
    timeline.Start(0, 0);
    EXPECT_EQ(timeline.TimeOf(1), 33367); // 33366.67 microseconds
    EXPECT_EQ(timeline.TimeOf(30000), 1001000000);
}

TEST(PlaybackTimeline, ARateThatIsNotPositiveCountsAsOneSecond) {
    for (auto [num, den] : {std::pair{0, 8}, std::pair{1, 0}, std::pair{-1, 8}}) {
        TPlaybackTimeline timeline(num, den);
        timeline.Start(0, 0);
        EXPECT_EQ(timeline.TimeOf(1), 1000000) << num << "/" << den;
    }
}

} // namespace
