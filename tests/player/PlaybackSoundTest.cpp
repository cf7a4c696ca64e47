// A movie's sound as the playback plays it, on a recording output: the output is given the
// movie's sound with each click at its frame's start, the pictures follow the samples it has
// played (not the clock), the sound starts again with the first frame at each play from the
// start and from the position a stopped play goes on from, and stops with the play; a movie
// without sound, an animation, or a machine without a device plays by the clock as before, and
// a device that stops playing is left for the clock.
#include "player/MoviePlayback.h"

#include "SoundMovies.h"
#include "player/PlayerClock.h"
#include "support/Fixtures.h"
#include "support/RecordingSoundOutput.h"
#include "support/SoundFiles.h"

#include <gtest/gtest.h>

namespace {

// Samples of the click track in one period of 1/8 s, and in one millisecond.
constexpr int64_t Period = ClickRate / 8;
constexpr int64_t Millisecond = ClickRate / 1000;

class PlaybackSound : public ::testing::Test {
protected:
    PlaybackSound() {
        output.Capacity = ClickRate / 4; // as much as the device holds
        playback.SetSoundOutput(&output);
    }
    void Open(const std::string& Movie) {
        ASSERT_FALSE(Movie.empty());
        playback.Open(Movie);
    }
    // Updates as the player does: until the frame after the one shown is read ahead.
    void Update() {
        playback.Update();
        for (int i = 0; i < 2 && playback.IsPlaying() && !playback.NextFrameKnown(); ++i) {
            playback.Update();
        }
    }
    // The output has played Samples since the play started; the clock stands.
    void Heard(int64_t Samples) {
        // The player writes as the output plays, a little at a time.
        while (output.Played() < Samples && output.Written() > output.Played()) {
            output.SetPlayed(std::min(Samples, output.Played() + ClickRate / 20));
            Update();
        }
        Update();
    }
    // The output plays the sound to the movie's end. A Matroska segment lasts past the frames
    // by Opus's priming (7 ms): the clock times that, as the sound has ended.
    void HeardToTheEnd() {
        Heard(6 * Period);
        Later(10000);
    }
    // The clock moves on; the output does not.
    void Later(int64_t Microseconds) {
        for (int64_t moved = 0; moved < Microseconds; moved += 50000) {
            clock.Advance(std::min<int64_t>(50000, Microseconds - moved));
            Update();
        }
    }
    uint32_t Shown() const {
        const TRgbImage& image = playback.Image();
        return image.Empty() ? 0 : image.Pixel(image.Width / 2, image.Height / 2) & 0xffffff;
    }

    TTempDir dir;
    TManualClock clock;
    TRecordingSoundOutput output;
    TMoviePlayback playback{clock};
};

class PlaybackSoundKinds : public PlaybackSound,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(PlaybackSoundKinds, TheOutputGetsTheSoundAndThePicturesFollowWhatItPlayed) {
    const std::string movie = BuildSoundMovie(dir.Path(), GetParam());
    Open(movie);
    ASSERT_TRUE(playback.HasSound());
    clock.Set(3000000);
    playback.Play();
    Update();
    ASSERT_EQ(output.Takes.size(), 1u);
    EXPECT_EQ(output.Takes[0].Rate, ClickRate);
    EXPECT_EQ(output.Takes[0].Channels, 2);
    EXPECT_TRUE(playback.FollowsSound());
    // Each change on screen comes when the output has played up to its frame's start, to the
    // sample; the clock never moves.
    const struct {
        int64_t Played;
        uint32_t Color;
    } steps[] = {{0, SoundRed},           {Period - 1, SoundRed},
                 {Period, SoundGreen},    {4 * Period - 1, SoundGreen},
                 {4 * Period, SoundBlue}, {6 * Period - 1, SoundBlue}};
    for (const auto& step : steps) {
        Heard(step.Played);
        SCOPED_TRACE("played " + std::to_string(step.Played));
        ASSERT_TRUE(playback.IsPlaying()) << playback.Error();
        EXPECT_TRUE(NearColor(Shown(), step.Color)) << std::hex << Shown();
    }
    EXPECT_EQ(clock.Now(), 3000000);
    HeardToTheEnd();
    EXPECT_TRUE(playback.Ended());
    EXPECT_TRUE(NearColor(Shown(), SoundBlue));
    // What the output was given: the whole sound, each click where its frame starts.
    ASSERT_EQ(output.Takes.size(), 1u);
    const TRecordingSoundOutput::TTake& take = output.Takes[0];
    EXPECT_TRUE(take.Stopped) << "the sound stops with the play";
    EXPECT_GE(take.Frames(), 6 * Period - SoundCutAtEnd(GetParam()));
    const std::vector<int64_t> clicks = ClickFrames(take.Samples, take.Channels, ClickRate / 20);
    // libavformat's own reading places each click to the sample as the output got it (the
    // lossy codecs smear a click's onset, within a millisecond of where it was put).
    const std::vector<double> independent = ClickTimes(DecodeSound(movie));
    ASSERT_EQ(clicks.size(), FrameClicks.size());
    ASSERT_EQ(independent.size(), FrameClicks.size());
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE("click " + std::to_string(i));
        EXPECT_NEAR(static_cast<double>(clicks[i]), independent[i] * ClickRate, 1.0);
        EXPECT_NEAR(static_cast<double>(clicks[i]), FrameClicks[i] * ClickRate, Millisecond);
    }
}

TEST_P(PlaybackSoundKinds, EachPlayFromTheStartStartsTheSoundWithTheFirstFrame) {
    Open(BuildSoundMovie(dir.Path(), GetParam()));
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("play " + std::to_string(run + 1));
        playback.Play();
        Update();
        ASSERT_EQ(output.Takes.size(), static_cast<size_t>(run + 1));
        EXPECT_TRUE(NearColor(Shown(), SoundRed));
        Heard(Period);
        EXPECT_TRUE(NearColor(Shown(), SoundGreen));
        HeardToTheEnd();
        ASSERT_TRUE(playback.Ended());
        const TRecordingSoundOutput::TTake& take = output.Takes.back();
        EXPECT_TRUE(take.Stopped);
        const std::vector<int64_t> clicks =
            ClickFrames(take.Samples, take.Channels, ClickRate / 20);
        ASSERT_EQ(clicks.size(), FrameClicks.size());
        EXPECT_LE(clicks[0], Millisecond) << "the first click comes with the first frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlaybackSoundKinds,
                         ::testing::Values("avi", "mp4", "mkv", "mov", "webm"));

TEST_F(PlaybackSound, AMovieCutShortEndsItsSoundWhereTheFileDoesAndPlaysOnByTheClock) {
    const std::string movie = BuildSoundMovie(dir.Path(), "avi");
    ASSERT_FALSE(movie.empty());
    std::vector<uint8_t> bytes = ReadBytes(movie);
    bytes.resize(bytes.size() * 6 / 10);
    WriteBytes(movie, bytes);
    Open(movie);
    ASSERT_TRUE(playback.HasSound());
    playback.Play();
    Heard(6 * Period); // as far as the file holds sound
    ASSERT_EQ(output.Takes.size(), 1u);
    EXPECT_LT(output.Takes[0].Frames(), 6 * Period);
    EXPECT_FALSE(playback.FollowsSound());
    Later(1000000);
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_FALSE(output.Running());
}

TEST_F(PlaybackSound, StopStopsTheSoundAndPlayGoesOnWithItFromTheFrameOnScreen) {
    Open(BuildSoundMovie(dir.Path(), "avi"));
    playback.Play();
    Heard(Period * 3 / 2); // in the second frame, which starts at position 1
    playback.Stop();
    ASSERT_EQ(output.Takes.size(), 1u);
    EXPECT_TRUE(output.Takes[0].Stopped);
    EXPECT_FALSE(output.Running());
    EXPECT_FALSE(playback.FollowsSound());
    const int64_t given = output.Takes[0].Frames();
    Later(2000000); // stopped: nothing more is written, the picture stays
    EXPECT_EQ(output.Takes[0].Frames(), given);
    EXPECT_TRUE(NearColor(Shown(), SoundGreen));
    // Play goes on from position 1 (the stopped play showed it): so does the sound, its click
    // at 0.125 s first and the one at 0.5 s three periods on.
    playback.Play();
    Update();
    ASSERT_EQ(output.Takes.size(), 2u);
    Heard(3 * Period - 1);
    EXPECT_TRUE(NearColor(Shown(), SoundGreen));
    Heard(3 * Period);
    EXPECT_TRUE(NearColor(Shown(), SoundBlue));
    const TRecordingSoundOutput::TTake& take = output.Takes[1];
    const std::vector<int64_t> clicks = ClickFrames(take.Samples, take.Channels, ClickRate / 20);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_LE(clicks[0], 1);
    EXPECT_NEAR(static_cast<double>(clicks[1]), 3 * Period, 1);
}

TEST_F(PlaybackSound, CloseStopsTheSound) {
    Open(BuildSoundMovie(dir.Path(), "mkv"));
    playback.Play();
    Heard(Period);
    ASSERT_TRUE(output.Running());
    playback.Close();
    EXPECT_FALSE(output.Running());
    ASSERT_EQ(output.Takes.size(), 1u);
    EXPECT_TRUE(output.Takes[0].Stopped);
}

TEST_F(PlaybackSound, APlaybackDestroyedWhilePlayingStopsTheSound) {
    {
        TMoviePlayback doomed(clock);
        doomed.SetSoundOutput(&output);
        doomed.Open(BuildSoundMovie(dir.Path(), "mp4"));
        doomed.Play();
        ASSERT_TRUE(output.Running());
    }
    EXPECT_FALSE(output.Running());
}

// Played by the clock as a movie without sound always was: frames at 0, 1/8 and 1/2 s, the
// end at 3/4 s (by EndMs).
void ExpectPlaysByTheClock(TMoviePlayback& Playback, TManualClock& Clock, int64_t EndMs = 756) {
    const int64_t start = 7000000;
    Clock.Set(start);
    Playback.Play();
    const struct {
        int64_t Ms;
        uint32_t Color;
    } steps[] = {
        {0, SoundRed}, {119, SoundRed}, {131, SoundGreen}, {494, SoundGreen}, {506, SoundBlue}};
    for (const auto& step : steps) {
        Clock.Set(start + step.Ms * 1000);
        for (int i = 0; i < 4; ++i) {
            Playback.Update();
        }
        SCOPED_TRACE("at " + std::to_string(step.Ms) + " ms");
        ASSERT_TRUE(Playback.IsPlaying()) << Playback.Error();
        const TRgbImage& image = Playback.Image();
        ASSERT_FALSE(image.Empty());
        EXPECT_TRUE(
            NearColor(image.Pixel(image.Width / 2, image.Height / 2) & 0xffffff, step.Color));
    }
    Clock.Set(start + EndMs * 1000);
    for (int i = 0; i < 4; ++i) {
        Playback.Update();
    }
    EXPECT_TRUE(Playback.Ended());
}

TEST_F(PlaybackSound, WithoutADeviceThePicturesKeepToTheClock) {
    output.HasDevice = false;
    Open(BuildSoundMovie(dir.Path(), "mp4"));
    ASSERT_TRUE(playback.HasSound());
    ExpectPlaysByTheClock(playback, clock);
    EXPECT_EQ(output.Starts, 1);
    EXPECT_TRUE(output.Takes.empty());
    EXPECT_FALSE(playback.FollowsSound());
}

TEST_F(PlaybackSound, WithoutAnOutputThePicturesKeepToTheClock) {
    playback.SetSoundOutput(nullptr);
    Open(BuildSoundMovie(dir.Path(), "mkv"));
    ExpectPlaysByTheClock(playback, clock, 766); // the segment lasts to the sound's priming end
    EXPECT_EQ(output.Starts, 0);
}

class SoundlessMovies : public PlaybackSound, public ::testing::WithParamInterface<const char*> {};

// A movie built without sound, and the animations, which hold none: the output is never
// started and the pictures play as before.
TEST_P(SoundlessMovies, PlayByTheClockAndGiveTheOutputNothing) {
    const std::string kind = GetParam();
    const bool animation = kind != "mp4" && kind != "avi";
    Open(BuildSoundMovie(dir.Path(), kind, FrameClicks, animation));
    EXPECT_FALSE(playback.HasSound());
    ExpectPlaysByTheClock(playback, clock);
    EXPECT_EQ(output.Starts, 0);
    EXPECT_TRUE(output.Takes.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundlessMovies,
                         ::testing::Values("mp4", "avi", "gif", "webp", "apng"));

TEST_F(PlaybackSound, ASoundShorterThanThePicturesHandsTheRestToTheClock) {
    Open(BuildSoundMovie(dir.Path(), "avi", {0.0}, true, 0.25));
    clock.Set(1000000);
    playback.Play();
    Heard(2 * Period); // all of it
    EXPECT_FALSE(playback.FollowsSound());
    EXPECT_TRUE(NearColor(Shown(), SoundGreen));
    // From the sound's end at 1/4 s the clock times the rest: the third frame at 1/2 s.
    Later(2 * Period * 1000000 / ClickRate - 10000);
    EXPECT_TRUE(NearColor(Shown(), SoundGreen));
    Later(20000);
    EXPECT_TRUE(NearColor(Shown(), SoundBlue));
    Later(250000);
    EXPECT_TRUE(playback.Ended());
}

// A device that stops playing (it stands still, or fails) is stopped and left: the pictures go
// on by the clock from where the sound stood, and the play does not hang.
class LostDevice : public PlaybackSound, public ::testing::WithParamInterface<bool> {};

TEST_P(LostDevice, ThePicturesGoOnByTheClock) {
    const bool fails = GetParam();
    Open(BuildSoundMovie(dir.Path(), "mkv"));
    playback.Play();
    Heard(Period / 2);
    if (fails) {
        output.Fail();
    } else {
        Later(1000000); // a second without a sample played
    }
    Update();
    EXPECT_FALSE(playback.FollowsSound());
    EXPECT_FALSE(output.Running());
    EXPECT_TRUE(NearColor(Shown(), SoundRed));
    Later(Period * 1000000 / ClickRate / 2 + 1000); // the rest of the first period
    EXPECT_TRUE(NearColor(Shown(), SoundGreen));
    Later(1000000);
    EXPECT_TRUE(playback.Ended());
}

INSTANTIATE_TEST_SUITE_P(Ways, LostDevice, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fails" : "StandsStill"; });

} // namespace
