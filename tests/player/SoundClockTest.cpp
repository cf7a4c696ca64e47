// The clock of a play with sound: it runs by the samples the output has played, and falls back
// to the other clock, from where it stood, when the output fails, stops or stands still.
#include <gtest/gtest.h>

#include "player/SoundClock.h"
#include "support/RecordingSoundOutput.h"

namespace {
constexpr int Rate = 8000;

struct SoundClockTest : testing::Test {
    TManualClock fallback;
    TRecordingSoundOutput output;
    TSoundClock clock{fallback};
    std::vector<float> samples = std::vector<float>(Rate * 10, 0.0f);

    void SetUp() override {
        fallback.Set(5000000);
        ASSERT_TRUE(output.Start(Rate, 1));
        ASSERT_EQ(output.Write(samples.data(), Rate * 10), Rate * 10);
    }
};
} // namespace

TEST_F(SoundClockTest, WithoutASoundItRunsOnTheFallback) {
    const int64_t start = clock.Now();
    fallback.Advance(250000);
    EXPECT_EQ(clock.Now(), start + 250000);
    EXPECT_FALSE(clock.Following());
}

TEST_F(SoundClockTest, FollowsThePlayedSamplesNotTheFallback) {
    fallback.Advance(100000);
    const int64_t start = clock.Now();
    clock.Follow(&output, Rate);
    EXPECT_EQ(clock.Now(), start); // no jump when following begins
    output.Advance(Rate / 2);
    EXPECT_EQ(clock.Now(), start + 500000);
    fallback.Advance(300000); // the system's time says nothing while the sound plays
    EXPECT_EQ(clock.Now(), start + 500000);
    output.Advance(Rate * 4);
    EXPECT_EQ(clock.Now(), start + 4500000);
    EXPECT_TRUE(clock.Following());
}

TEST_F(SoundClockTest, AnOutputFollowedPartWayCountsFromItsPlayedThen) {
    output.Advance(Rate);
    const int64_t start = clock.Now();
    clock.Follow(&output, Rate);
    output.Advance(Rate / 4);
    EXPECT_EQ(clock.Now(), start + 250000);
}

TEST_F(SoundClockTest, AFailedDeviceLeavesTheTimeWhereItStoodThenTheFallbackMovesIt) {
    const int64_t start = clock.Now();
    clock.Follow(&output, Rate);
    output.Advance(Rate);
    EXPECT_EQ(clock.Now(), start + 1000000);
    output.Fail();
    EXPECT_EQ(clock.Now(), start + 1000000);
    EXPECT_FALSE(clock.Following());
    fallback.Advance(200000);
    EXPECT_EQ(clock.Now(), start + 1200000);
}

TEST_F(SoundClockTest, AStoppedOutputIsLeftForTheFallback) {
    const int64_t start = clock.Now();
    clock.Follow(&output, Rate);
    output.Advance(Rate / 8);
    output.Stop();
    EXPECT_EQ(clock.Now(), start + 125000); // what it played is kept
    EXPECT_FALSE(clock.Following());
    fallback.Advance(100000);
    EXPECT_EQ(clock.Now(), start + 125000 + 100000);
}

TEST_F(SoundClockTest, ADeviceStandingStillForASecondIsLeft) {
    const int64_t start = clock.Now();
    clock.Follow(&output, Rate);
    fallback.Advance(900000); // a slow start of the device: still followed
    EXPECT_EQ(clock.Now(), start);
    EXPECT_TRUE(clock.Following());
    fallback.Advance(100000);
    EXPECT_EQ(clock.Now(), start);
    EXPECT_FALSE(clock.Following());
    fallback.Advance(40000);
    EXPECT_EQ(clock.Now(), start + 40000);
}

TEST_F(SoundClockTest, AMovingDeviceIsNotTakenForStalled) {
    const int64_t start = clock.Now();
    clock.Follow(&output, Rate);
    for (int i = 0; i < 5; ++i) {
        fallback.Advance(800000);
        output.Advance(Rate / 10);
        (void)clock.Now();
    }
    EXPECT_TRUE(clock.Following());
    EXPECT_EQ(clock.Now(), start + 500000);
}

TEST_F(SoundClockTest, SleepUntilWaitsOnTheFallbackForTheDifference) {
    clock.Follow(&output, Rate);
    const int64_t before = fallback.Now();
    clock.SleepUntil(clock.Now() + 30000);
    EXPECT_EQ(fallback.Now(), before + 30000);
}
