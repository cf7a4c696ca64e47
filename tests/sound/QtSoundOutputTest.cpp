// The audio device behind the sound output: on a machine without one (as tests run) every Start
// is refused quietly and the output stays empty; with one, it plays and its clock runs forward.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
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

TEST(QtSoundOutput, WithADeviceWhatIsWrittenIsPlayedAndTheClockRunsUpToIt) {
    if (QMediaDevices::audioOutputs().isEmpty()) {
        GTEST_SKIP() << "this machine has no audio device";
    }
    TQtSoundOutput output;
    ASSERT_TRUE(output.Start(48000, 1));
    EXPECT_TRUE(output.Running());
    EXPECT_GT(output.Room(), 0);
    const std::vector<float> silence(48000, 0.0f);
    int64_t written = 0;
    int64_t last = 0;
    // Fed as a play feeds it, until the device has played something (a few seconds at most).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output.Played() == 0 && std::chrono::steady_clock::now() < deadline) {
        written += output.Write(silence.data(),
                                static_cast<int>(std::min<int64_t>(48000 - written, 4800)));
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(output.Played(), last) << "the clock never goes back";
        last = output.Played();
    }
    EXPECT_GT(output.Played(), 0);
    EXPECT_LE(output.Played(), written) << "nothing is played that was not written";
    EXPECT_FALSE(output.Failed());
    output.Stop();
    EXPECT_FALSE(output.Running());
    EXPECT_EQ(output.Write(silence.data(), 4800), 0);
    ASSERT_TRUE(output.Start(44100, 2)) << "and starts again";
    EXPECT_EQ(output.Played(), 0);
}
