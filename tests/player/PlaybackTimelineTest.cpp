// The timing model: a position is on screen from TimeOf(position) until TimeOf(position + 1), for
// whole and fractional rates and from any start.
#include "player/PlaybackTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

namespace {

// These tests pin down the arithmetic between positions and microseconds. A timeline is built from
// the seconds per position as a fraction, Start ties one position to one clock time, and TimeOf
// and PositionAt then convert either way. Ordinary rates must convert exactly there and back,
// while extreme ones must saturate and keep their order. Playable is asked without a timeline,
// before any start, whether a range of positions fits the clock at all.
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
    // At these rates the fraction of a microsecond left over repeats within three positions, so
    // 300 in a row meet every case of rounding.
    for (int64_t p = c.StartPosition; p < c.StartPosition + 300; ++p) {
        positions.push_back(p);
    }
    positions.push_back(c.StartPosition + 2147483647LL); // a 32-bit position far into a movie
    for (int64_t p : positions) {
        const int64_t time = timeline.TimeOf(p);
        // This holds because TimeOf rounds up and PositionAt rounds down. At 1001/30000, position
        // 1 begins at 33366.67, so TimeOf gives 33367; PositionAt(33367) is 1 and
        // PositionAt(33366) is still 0. Rounding both the same way would break one of the two
        // checks.
        EXPECT_EQ(timeline.PositionAt(time), p) << "at position " << p;
        // The start position is left out: times before the start do not lead to an earlier
        // position.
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
                             // The start position is part of the name because 1/8 occurs twice,
                             // from 0 and from 7, and test names must differ.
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
    // Each time is worked out from the start, not by adding up rounded periods: 30000 times 33367
    // would come 10000 microseconds too late.
    EXPECT_EQ(timeline.TimeOf(30000), 1001000000);
}

TEST(PlaybackTimeline, ARateThatIsNotPositiveCountsAsOneSecond) {
    // A zero or negative part on either side of the fraction gives the same period of 1000000, so
    // a zero denominator is never divided by.
    for (auto [num, den] : {std::pair{0, 8}, std::pair{1, 0}, std::pair{-1, 8}}) {
        TPlaybackTimeline timeline(num, den);
        timeline.Start(0, 0);
        EXPECT_EQ(timeline.TimeOf(1), 1000000) << num << "/" << den;
    }
}

// Positions and times come from the file: whatever they are, the timeline never overflows. A
// time too late to count is INT64_MAX, and the order of positions and times is kept.
struct TExtremeCase {
    const char* Name;
    int Num;
    int Den;
    int64_t StartPosition;
    int64_t StartTime;
};

class ExtremeTimelineTest : public testing::TestWithParam<TExtremeCase> {};

TEST_P(ExtremeTimelineTest, TimesAndPositionsSaturateInOrder) {
    const TExtremeCase c = GetParam();
    TPlaybackTimeline timeline(c.Num, c.Den);
    timeline.Start(c.StartPosition, c.StartTime);
    // The comparison in the eighth entry adds 1 only where there is room, as INT64_MAX + 1 would
    // overflow. Where the start position falls among the others depends on the case, so the list
    // is sorted before the order is checked.
    const int64_t positions[] = {INT64_MIN,
                                 INT64_MIN + 1,
                                 -(int64_t{1} << 62),
                                 -1,
                                 0,
                                 1,
                                 c.StartPosition,
                                 c.StartPosition + (c.StartPosition < INT64_MAX),
                                 int64_t{1} << 31,
                                 int64_t{1} << 62,
                                 INT64_MAX - 1,
                                 INT64_MAX};
    std::vector<int64_t> sorted(std::begin(positions), std::end(positions));
    std::sort(sorted.begin(), sorted.end());
    int64_t previousTime = INT64_MIN;
    for (int64_t p : sorted) {
        const int64_t time = timeline.TimeOf(p);
        EXPECT_GE(time, c.StartTime) << "position " << p;
        EXPECT_GE(time, previousTime) << "position " << p;
        previousTime = time;
        // INT64_MAX stands for a time that never comes, shared by all positions too late to count,
        // so it cannot be turned back into the position asked for.
        if (time < INT64_MAX) {
            // At least p, not exactly p: with tiny positions many begin in the same microsecond,
            // and PositionAt gives the last of them. Positions before the start all map to the
            // start time, hence the max.
            EXPECT_GE(timeline.PositionAt(time), std::max(p, c.StartPosition)) << "position " << p;
        }
    }
    int64_t previousPosition = INT64_MIN;
    for (int64_t t : {INT64_MIN, int64_t{0}, c.StartTime, int64_t{1} << 40, int64_t{1} << 62,
                      INT64_MAX - 1, INT64_MAX}) {
        const int64_t position = timeline.PositionAt(t);
        EXPECT_GE(position, c.StartPosition) << "time " << t;
        // The times are not sorted, since a late StartTime can lie above 2^40 and 2^62. Those
        // earlier than the start give the start position and are left out of the comparison of
        // order.
        if (t >= c.StartTime) {
            EXPECT_GE(position, previousPosition) << "time " << t;
            previousPosition = position;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Extremes, ExtremeTimelineTest,
    testing::Values(TExtremeCase{"LongPositions", 1667510320, 247, 0, 0},
                    TExtremeCase{"LongPositionsLateStart", 1667510320, 247, 0, INT64_MAX / 4 * 3},
                    TExtremeCase{"SecondsPerPosition", INT_MAX, 1, 5, 1000},
                    TExtremeCase{"TinyPositions", 1, INT_MAX, 0, 0},
                    TExtremeCase{"StartNearTheTop", 1, 25, INT64_MAX - 3, INT64_MAX - 2},
                    TExtremeCase{"StartNearTheBottom", 1001, 30000, INT64_MIN + 1, 0},
                    TExtremeCase{"ZeroTimeBase", 0, 1, -(int64_t{1} << 62), 7}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PlaybackTimeline, ATimeTooLateToCountIsNever) {
    TPlaybackTimeline timeline(1667510320, 247); // 6.75 million seconds a position
    timeline.Start(0, 6608046351787206478);      // the clock after a first long play
    EXPECT_EQ(timeline.TimeOf(1), 6608046351787206478 + 6751053927126);
    // 978817 periods take about 6.6e18 microseconds and the start is about 6.6e18 as well. Each
    // fits in 64 bits, but their sum passes 2^63, about 9.2e18, so the addition has to saturate
    // too.
    EXPECT_EQ(timeline.TimeOf(978817), INT64_MAX);
    EXPECT_EQ(timeline.PositionAt(INT64_MAX), 387395); // (2^63 - 1 - start) / period
}

TEST(PlaybackTimeline, TinyPositionsShareAMicrosecond) {
    // A position lasts about 0.000466 microseconds. 2147 of them take 0.9998, rounded up to 1, and
    // 2148 take 1.0002, rounded up to 2. Going back, microsecond 1 holds 2147.48 positions,
    // rounded down to 2147.
    TPlaybackTimeline timeline(1, INT_MAX);
    timeline.Start(0, 0);
    EXPECT_EQ(timeline.TimeOf(1), 1);
    EXPECT_EQ(timeline.TimeOf(2147), 1);
    EXPECT_EQ(timeline.TimeOf(2148), 2);
    EXPECT_EQ(timeline.PositionAt(1), 2147);
    EXPECT_EQ(timeline.PositionAt(INT64_MAX), INT64_MAX);
}

TEST(PlaybackTimeline, PlayableSpansFitTheClock) {
    // What our builder can write: 16368 frames of a million periods each, at 1 per second.
    EXPECT_TRUE(TPlaybackTimeline::Playable(1, 1, 0, int64_t{16368} * 1000000));
    EXPECT_TRUE(TPlaybackTimeline::Playable(1, INT_MAX, -(int64_t{1} << 61), int64_t{1} << 61));
    EXPECT_TRUE(TPlaybackTimeline::Playable(1667510320, 247, 0, 3));
    // 340 million positions of 6.75 million seconds: far beyond any clock.
    EXPECT_FALSE(TPlaybackTimeline::Playable(1667510320, 247, 0, 340431138));
    // The range alone is 2^64 - 1 positions, more than a signed 64-bit difference can hold,
    // whatever the rate.
    EXPECT_FALSE(TPlaybackTimeline::Playable(1, 1000000, INT64_MIN, INT64_MAX));
    EXPECT_FALSE(TPlaybackTimeline::Playable(INT_MAX, 1, 0, int64_t{1} << 32));
    // The limit itself, at one microsecond a position.
    EXPECT_TRUE(TPlaybackTimeline::Playable(1, 1000000, 0, TPlaybackTimeline::MaxSpan));
    EXPECT_FALSE(TPlaybackTimeline::Playable(1, 1000000, 0, TPlaybackTimeline::MaxSpan + 1));
    // The span is counted from the first position, not from zero: from -2 to MaxSpan - 1 is
    // MaxSpan + 1.
    EXPECT_FALSE(TPlaybackTimeline::Playable(1, 1000000, -2, TPlaybackTimeline::MaxSpan - 1));
}

TEST(PlaybackTimeline, SaturatingArithmeticHoldsAtTheEnds) {
    EXPECT_EQ(SaturatingAdd(INT64_MAX - 1, 5), INT64_MAX);
    EXPECT_EQ(SaturatingAdd(INT64_MIN + 1, -5), INT64_MIN);
    // Numbers of opposite sign cannot overflow when added, so this is the exact sum.
    EXPECT_EQ(SaturatingAdd(INT64_MAX, INT64_MIN), -1);
    EXPECT_EQ(SaturatingAdd(-7, 3), -4);
    EXPECT_EQ(SaturatingSubtract(INT64_MAX, -1), INT64_MAX);
    EXPECT_EQ(SaturatingSubtract(INT64_MIN, 1), INT64_MIN);
    // INT64_MIN has no positive counterpart in 64 bits, so subtracting cannot be done by adding
    // the negated value. Here the true result is 2^63, one too many, and is held at INT64_MAX; for
    // -1 in the next check it is 2^63 - 1 and fits exactly.
    EXPECT_EQ(SaturatingSubtract(0, INT64_MIN), INT64_MAX);
    EXPECT_EQ(SaturatingSubtract(-1, INT64_MIN), INT64_MAX);
    EXPECT_EQ(SaturatingSubtract(5, 7), -2);
}

} // namespace
