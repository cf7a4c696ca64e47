// The player component with a movie's sound, as the main window uses it: a movie looped by
// playing again at each successful end starts its sound again with the first frame each round;
// closing the player or the movie window stops the sound; a play that waits ends even when the
// output never plays; the player's own timer keeps the output fed to the end; and on a machine
// without an audio device (as tests run) the player's own device plays nothing and the pictures
// keep to the clock.
#include "player/MediaPlayer.h"

#include "SoundMovies.h"
#include "player/MovieWnd.h"
#include "player/PlayerClock.h"
#include "support/Fixtures.h"
#include "support/RecordingSoundOutput.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QMediaDevices>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr int64_t Period = ClickRate / 8;

class MediaPlayerSound : public ::testing::Test {
protected:
    MediaPlayerSound() {
        output.Capacity = ClickRate / 4;
        QObject::connect(&player, &TMediaPlayer::OnNotify,
                         [this](TMediaPlayer* Sender) { notes.push_back(Sender->NotifyValue()); });
    }
    void Open(const std::string& Movie) {
        ASSERT_FALSE(Movie.empty());
        player.SetFileName(Movie);
        player.Open();
    }
    // The output plays up to Samples, the player polled as its timer would; the clock stands.
    void Heard(int64_t Samples) {
        while (output.Played() < Samples && output.Written() > output.Played()) {
            output.SetPlayed(std::min(Samples, output.Played() + ClickRate / 20));
            player.Poll();
        }
        player.Poll();
    }
    std::vector<TMPNotifyValues> Deliver() {
        QCoreApplication::sendPostedEvents();
        return std::exchange(notes, {});
    }
    uint32_t ShownColor() {
        const QImage shot = player.MovieWindow()->grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffff;
    }

    TTempDir dir;
    TManualClock clock;
    TRecordingSoundOutput output;
    TMediaPlayer player{nullptr, &clock, &output};
    std::vector<TMPNotifyValues> notes;
};

using Notes = std::vector<TMPNotifyValues>;

TEST_F(MediaPlayerSound, ALoopedMovieStartsItsSoundAgainWithTheFirstFrameEachRound) {
    int plays = 0;
    QObject::connect(&player, &TMediaPlayer::OnNotify, [&](TMediaPlayer* Sender) {
        if (Sender->NotifyValue() == nvSuccessful && ++plays < 3) {
            Sender->Play();
        }
    });
    Open(BuildSoundMovie(dir.Path(), "mp4"));
    player.SetNotify(true);
    player.Play();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(output.Takes.size(), static_cast<size_t>(round + 1));
        EXPECT_TRUE(NearColor(ShownColor(), SoundRed));
        Heard(4 * Period);
        EXPECT_TRUE(NearColor(ShownColor(), SoundBlue));
        Heard(6 * Period);
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_TRUE(output.Takes.back().Stopped);
        const std::vector<int64_t> clicks =
            ClickFrames(output.Takes.back().Samples, 2, ClickRate / 20);
        ASSERT_EQ(clicks.size(), FrameClicks.size());
        EXPECT_LE(clicks[0], ClickRate / 1000);
        EXPECT_EQ(Deliver(), Notes{nvSuccessful});
    }
    EXPECT_EQ(output.Takes.size(), 3u);
    EXPECT_FALSE(output.Running());
}

TEST_F(MediaPlayerSound, CloseStopsTheSound) {
    Open(BuildSoundMovie(dir.Path(), "avi"));
    player.Play();
    Heard(Period);
    ASSERT_TRUE(output.Running());
    player.SetNotify(true);
    player.Close();
    EXPECT_FALSE(output.Running());
    EXPECT_EQ(Deliver(), (Notes{nvAborted, nvSuccessful}));
}

TEST_F(MediaPlayerSound, ClosingTheMovieWindowStopsTheSound) {
    Open(BuildSoundMovie(dir.Path(), "mkv"));
    player.Play();
    Heard(Period);
    ASSERT_TRUE(output.Running());
    player.MovieWindow()->close();
    EXPECT_FALSE(output.Running());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(Deliver(), Notes{nvAborted});
}

TEST_F(MediaPlayerSound, APlayerDestroyedWhilePlayingStopsTheSound) {
    {
        TMediaPlayer doomed(nullptr, &clock, &output);
        doomed.SetFileName(BuildSoundMovie(dir.Path(), "mp4"));
        doomed.Open();
        doomed.Play();
        ASSERT_TRUE(output.Running());
    }
    EXPECT_FALSE(output.Running());
}

TEST_F(MediaPlayerSound, APlayThatWaitsEndsWhenTheOutputNeverPlays) {
    Open(BuildSoundMovie(dir.Path(), "avi"));
    const int64_t start = clock.Now();
    player.SetWait(true);
    player.Play(); // the output stands still: after a second the clock takes over
    EXPECT_TRUE(player.Playback().Ended());
    EXPECT_FALSE(output.Running());
    EXPECT_GE(clock.Now(), start + 1000000);
    EXPECT_LE(clock.Now(), start + 2000000);
    EXPECT_EQ(Deliver(), Notes{nvSuccessful});
}

// An output that plays in real time what it was given, as a device does.
class TRealTimeOutput : public TRecordingSoundOutput {
public:
    bool Start(int Rate, int Channels) override {
        started_ = std::chrono::steady_clock::now();
        rate_ = Rate;
        return TRecordingSoundOutput::Start(Rate, Channels);
    }
    int64_t Played() const override {
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        const int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                            rate_ / 1000000;
        const_cast<TRealTimeOutput*>(this)->SetPlayed(due);
        return TRecordingSoundOutput::Played();
    }

private:
    std::chrono::steady_clock::time_point started_;
    int64_t rate_ = 1;
};

TEST_F(MediaPlayerSound, ThePlayersOwnTimerKeepsTheOutputFedToTheEnd) {
    TRealTimeOutput device;
    device.Capacity = ClickRate / 4;
    TMediaPlayer realPlayer(nullptr, nullptr, &device);
    realPlayer.SetFileName(BuildSoundMovie(dir.Path(), "mkv"));
    realPlayer.Open();
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&realPlayer, &TMediaPlayer::OnNotify, [&](TMediaPlayer* Sender) {
        ended = Sender->NotifyValue() == nvSuccessful;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a safety net, not a measurement
    realPlayer.Play();
    loop.exec();
    EXPECT_TRUE(ended);
    ASSERT_EQ(device.Takes.size(), 1u);
    // The whole sound went out, a quarter of a second at most queued at a time.
    EXPECT_GE(device.Takes[0].Frames(), 6 * Period - SoundCutAtEnd("mkv"));
    EXPECT_EQ(ClickFrames(device.Takes[0].Samples, 2, ClickRate / 20).size(), FrameClicks.size());
}

TEST(MediaPlayerDevice, WithoutAnAudioDeviceThePicturesKeepToTheClock) {
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        GTEST_SKIP() << "this machine has an audio device";
    }
    TTempDir dir;
    TManualClock clock;
    TMediaPlayer player(nullptr, &clock); // its own output: the computer's audio device
    player.SetFileName(BuildSoundMovie(dir.Path(), "mp4"));
    player.Open();
    ASSERT_TRUE(player.Playback().HasSound());
    player.Play();
    for (const int64_t ms : {0, 130, 510}) {
        clock.Set(ms * 1000);
        player.Poll();
        player.Poll();
        EXPECT_TRUE(player.IsPlaying());
    }
    EXPECT_FALSE(player.Playback().FollowsSound());
    EXPECT_EQ(player.Playback().FramePosition(), 4);
    clock.Set(760000);
    player.Poll();
    player.Poll();
    EXPECT_TRUE(player.Playback().Ended());
}

} // namespace
