// The movie a build plays with its sound: after F9 the built-in player plays the soundtrack the
// build kept, the pictures following what the output played; each round of the loop starts the
// sound again with the first frame, and the next build stops it.
#include "BuildCommandsFixture.h"
#include "player/MediaPlayer.h"
#include "support/RecordingSoundOutput.h"
#include "support/SoundFiles.h"

namespace {

constexpr int Rate = 48000;
constexpr int64_t Period = Rate / 8;

class MovieSoundTest : public BuildCommandTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Frames red, green and blue held 1, 3 and 2 at 8 frames per second, over a click track
    // with a click under each frame's start.
    MovieSoundTest() {
        output.Capacity = Rate / 4;
        wnd.UsePlayerClock(&clock, &output);
        Drop({Bitmap("r.bmp", Red), Bitmap("g.bmp", Green), Bitmap("b.bmp", Blue)});
        SetDuration(0, 1);
        SetDuration(1, 3);
        SetDuration(2, 2);
        const std::string clicks = dir.filePath("clicks.wav").toStdString();
        WriteWav(clicks, ClickTrack(Rate, 2, 0.75, {0, 0.125, 0.5}));
        dialogs.files.push_back(clicks);
        Run(&TAVIListWnd::AddSound1);
    }
    ~MovieSoundTest() override {
        wnd.UsePlayerClock(&clock); // the output goes before the window
    }
    // The output plays up to Samples, the player polled as its timer would; the clock stands.
    void Heard(int64_t Samples) {
        while (output.Played() < Samples && output.Written() > output.Played()) {
            output.SetPlayed(std::min(Samples, output.Played() + Rate / 20));
            wnd.MediaPlayer1->Poll();
        }
        wnd.MediaPlayer1->Poll();
    }
    std::vector<int64_t> Clicks(const TRecordingSoundOutput::TTake& Take) const {
        std::vector<int64_t> at;
        int64_t below = Rate / 20;
        for (int64_t i = 0; i < Take.Frames(); ++i) {
            if (std::fabs(Take.Samples[static_cast<size_t>(i * Take.Channels)]) > 0.5f) {
                if (below >= Rate / 20) {
                    at.push_back(i);
                }
                below = 0;
            } else {
                ++below;
            }
        }
        return at;
    }

    // The movie window shows Rgb, within what a lossy codec changes.
    bool Showing(uint32_t Rgb) {
        const uint32_t shown = ShownColor();
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((shown >> shift) & 0xff);
            if (std::abs(a - static_cast<int>((Rgb >> shift) & 0xff)) > 12) {
                return false;
            }
        }
        return true;
    }

    TRecordingSoundOutput output;
};

TEST_P(MovieSoundTest, TheBuiltMoviePlaysItsSoundAndEachRoundStartsItAgain) {
    SetOutput(std::string("movie.") + GetParam());
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    TMediaPlayer& player = *wnd.MediaPlayer1;
    ASSERT_TRUE(player.IsPlaying());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(output.Takes.size(), static_cast<size_t>(round + 1));
        EXPECT_TRUE(Showing(Red));
        Heard(Period - 1);
        EXPECT_TRUE(Showing(Red));
        Heard(Period);
        EXPECT_TRUE(Showing(Green));
        Heard(4 * Period);
        EXPECT_TRUE(Showing(Blue));
        Heard(6 * Period);
        At(clock.Now() + 10000); // a Matroska segment lasts Opus's priming past the frames
        const TRecordingSoundOutput::TTake& take = output.Takes.back();
        EXPECT_TRUE(take.Stopped);
        const std::vector<int64_t> clicks = Clicks(take);
        ASSERT_EQ(clicks.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(static_cast<double>(clicks[i]),
                        (i == 0   ? 0
                         : i == 1 ? 1
                                  : 4) *
                            Period,
                        Rate / 1000)
                << "click " << i;
        }
        Deliver(); // the end: played again
        ASSERT_TRUE(player.IsPlaying());
    }
    // The next build stops the looping movie, its sound with it, before it writes.
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_GE(output.Takes.size(), 3u);
    EXPECT_TRUE(output.Takes[2].Stopped);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieSoundTest, ::testing::Values("avi", "mp4", "mkv"));

} // namespace
