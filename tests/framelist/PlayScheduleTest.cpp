// The timing of a play without a build, and the running time the status line shows.
#include <gtest/gtest.h>

#include "framelist/PlaySchedule.h"

namespace {

TEST(PlaySchedule, EachFrameForItsDurationThenRoundAgain) {
    // 1, 3 and 2 periods at 8 fps: on at 0, 125 and 500 ms, round again at 750 ms.
    const TPlaySchedule s({1, 3, 2}, 8, 0, 1000);
    EXPECT_EQ(s.TimeOf(0), 1000);
    EXPECT_EQ(s.TimeOf(1), 1000 + 125000);
    EXPECT_EQ(s.TimeOf(2), 1000 + 500000);
    EXPECT_EQ(s.TimeOf(3), 1000 + 750000);
    EXPECT_EQ(s.TimeOf(6), 1000 + 1500000);
    EXPECT_EQ(s.StepAt(0), 0) << "before the start";
    EXPECT_EQ(s.StepAt(1000 + 124999), 0);
    EXPECT_EQ(s.StepAt(1000 + 125000), 1);
    EXPECT_EQ(s.StepAt(1000 + 499999), 1);
    EXPECT_EQ(s.StepAt(1000 + 500000), 2);
    EXPECT_EQ(s.StepAt(1000 + 749999), 2);
    EXPECT_EQ(s.StepAt(1000 + 750000), 3);
    EXPECT_EQ(s.FrameOf(3), 0);
    EXPECT_EQ(s.FrameOf(5), 2);
}

TEST(PlaySchedule, FromAChosenEntryToTheEndThenFromTheFirst) {
    const TPlaySchedule s({1, 3, 2}, 8, 1, 0);
    EXPECT_EQ(s.FrameOf(0), 1);
    EXPECT_EQ(s.FrameOf(1), 2);
    EXPECT_EQ(s.FrameOf(2), 0);
    EXPECT_EQ(s.FrameOf(3), 1);
    EXPECT_EQ(s.TimeOf(1), 375000);
    EXPECT_EQ(s.TimeOf(2), 625000);
    EXPECT_EQ(s.TimeOf(3), 750000);
    EXPECT_EQ(s.StepAt(624999), 1);
    EXPECT_EQ(s.StepAt(625000), 2);
}

TEST(PlaySchedule, DurationsBelowOneAndOddRatesStillAdvance) {
    // 0 and -5 are held one period each; a rate of 0 counts as 1 fps.
    const TPlaySchedule s({0, -5, 2}, 0, 0, 0);
    EXPECT_EQ(s.TimeOf(1), 1000000);
    EXPECT_EQ(s.TimeOf(2), 2000000);
    EXPECT_EQ(s.TimeOf(3), 4000000);
    // 3 fps: a period is 333333.33 us; a frame is never shown before its period begins.
    const TPlaySchedule t({1, 1}, 3, 0, 0);
    EXPECT_EQ(t.TimeOf(1), 333334);
    EXPECT_EQ(t.StepAt(333333), 0);
    EXPECT_EQ(t.StepAt(333334), 1);
}

TEST(PlaySchedule, LongPlaysAtHighRatesDoNotOverflow) {
    // A full list of the longest durations at the highest rate, a hundred rounds in.
    const std::vector<std::int32_t> durations(16368, 1000000);
    const TPlaySchedule s(durations, 10000, 0, 0);
    const std::int64_t step = 100 * 16368 + 7;
    const std::int64_t time = s.TimeOf(step);
    EXPECT_EQ(time, (100LL * 16368 + 7) * 1000000 / 10000 * 1000000);
    EXPECT_EQ(s.StepAt(time), step);
    EXPECT_EQ(s.StepAt(time - 1), step - 1);
    EXPECT_EQ(s.FrameOf(step), 7);
}

TEST(PlaySchedule, EmptyListHasNoFrames) {
    const TPlaySchedule s({}, 8, 3, 0);
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.StepAt(1000000), 0);
    EXPECT_EQ(s.FrameOf(0), -1);
}

struct TimeCase {
    std::int64_t periods;
    int fps;
    const char* text;
};

class RunningTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(RunningTime, MinutesSecondsAndTenths) {
    EXPECT_EQ(RunningTimeText(GetParam().periods, GetParam().fps), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RunningTime,
    ::testing::Values(TimeCase{508, 8, "1:03.5"}, TimeCase{0, 8, "0:00.0"},
                      TimeCase{6, 8, "0:00.8"}, // 0.75 s rounds up
                      TimeCase{1, 3, "0:00.3"}, // 0.333 s rounds down
                      TimeCase{599, 10, "0:59.9"}, TimeCase{5995, 100, "1:00.0"},
                      TimeCase{3600 * 25 + 25 * 62 + 5, 25, "1:01:02.2"},
                      TimeCase{16368LL * 1000000, 1, "4546666:40:00.0"},
                      TimeCase{10, 0, "0:10.0"})); // a rate below 1 counts as 1

TEST(ListSummary, FramesTimeAndRate) {
    EXPECT_EQ(ListSummaryText(212, 508, 8), "212 frames, 1:03.5 at 8 fps");
    EXPECT_EQ(ListSummaryText(1, 1, 8), "1 frame, 0:00.1 at 8 fps");
    EXPECT_EQ(ListSummaryText(0, 0, 8), "0 frames, 0:00.0 at 8 fps");
    EXPECT_EQ(TotalPeriods({1, 3, 2, 0}), 7) << "a duration below 1 is held for one period";
}

} // namespace
