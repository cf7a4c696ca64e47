// The audio device behind the sound output: on a machine without one (as tests run) every Start
// is refused quietly and the output stays empty; with one, it plays and its clock runs forward.
#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>
#include <vector>

#include "sound/QtSoundOutput.h"

TEST(QtSoundOutput, WithoutADeviceStartIsRefusedAndNothingIsTaken) {
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        GTEST_SKIP() << "this machine has an audio device";
    }
    TQtSoundOutput output;
    EXPECT_FALSE(output.Start(44100, 2));
    EXPECT_FALSE(output.Running());
    const std::vector<float> samples(200, 0.0f);
    EXPECT_EQ(output.Room(), 0);
    EXPECT_EQ(output.Write(samples.data(), 100), 0);
    EXPECT_EQ(output.Played(), 0);
    EXPECT_FALSE(output.Failed());
    output.Stop(); // a stop of nothing is nothing
}

TEST(QtSoundOutput, BadFormatsAreRefused) {
    TQtSoundOutput output;
    EXPECT_FALSE(output.Start(0, 2));
    EXPECT_FALSE(output.Start(44100, 0));
    EXPECT_FALSE(output.Running());
}

TEST(QtSoundOutput, WithADeviceWritesAreTakenAndTheClockNeverGoesBack) {
    if (QMediaDevices::audioOutputs().isEmpty()) {
        GTEST_SKIP() << "this machine has no audio device";
    }
    TQtSoundOutput output;
    ASSERT_TRUE(output.Start(48000, 1));
    const std::vector<float> silence(4800, 0.0f);
    EXPECT_GT(output.Write(silence.data(), 4800), 0);
    const int64_t first = output.Played();
    EXPECT_GE(output.Played(), first);
    output.Stop();
    EXPECT_FALSE(output.Running());
    EXPECT_EQ(output.Write(silence.data(), 4800), 0);
}
