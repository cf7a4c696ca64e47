// Auto-play after F9: the new file plays in a loop in the player's movie window, at the times
// its positions say, and the next build stops a looping movie first.
#include <QLineEdit>

#include "BuildCommandsFixture.h"
#include "display/ListBox.h"
#include "player/MediaPlayer.h"
#include "player/MovieWnd.h"

namespace {

class BuildPlaybackTest : public BuildCommandTest {
protected:
    // Frames red, green and blue with durations 1, 3 and 2 at 8 frames per second: positions
    // 0, 1 and 4, five periods in all.
    std::string BuildMovie(const std::string& Name = "movie.avi") {
        if (wnd.Listbox1->Count() == 0) {
            Drop({Bitmap("r.bmp", Red), Bitmap("g.bmp", Green), Bitmap("b.bmp", Blue)});
            SetDuration(0, 1);
            SetDuration(1, 3);
            SetDuration(2, 2);
        }
        const std::string out = SetOutput(Name);
        Run(&TAVIListWnd::BuildAVIMenu);
        return out;
    }
    // Lets the movie that started at Start play to its end and the end be heard.
    void PlayToEnd(int64_t Start) {
        At(Start + 6 * Eighth); // 1 + 3 + 2 periods: the last frame keeps its hold
        Deliver();
    }
};

TEST_F(BuildPlaybackTest, TheNewFilePlaysInALoopAndTheFirstEndSetsTheState) {
    const std::string out = BuildMovie("Loop Me.avi");
    TMediaPlayer& player = *wnd.MediaPlayer1;
    ASSERT_TRUE(player.IsOpen());
    EXPECT_EQ(player.FileName(), out);
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_NE(player.MovieWindow(), nullptr);
    EXPECT_TRUE(player.MovieWindow()->isVisible());
    EXPECT_EQ(player.MovieWindow()->windowTitle(), "Loop Me.avi");
    EXPECT_FALSE(wnd.MovieOpen || wnd.MoviePlaying) << "no notification yet";
    Deliver();
    EXPECT_FALSE(wnd.MovieOpen || wnd.MoviePlaying) << "the open did not notify";

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int64_t start = clock.Now();
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_EQ(ShownColor(), Red);
        PlayToEnd(start);
        EXPECT_TRUE(wnd.MovieOpen);
        EXPECT_TRUE(wnd.MoviePlaying);
        EXPECT_TRUE(player.IsPlaying()) << "played again after a successful end";
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BuildPlaybackTest, TheMovieShowsEachFrameAtTheTimeItsPositionSays) {
    BuildMovie();
    const int64_t start = clock.Now();
    const struct {
        int64_t Time;
        uint32_t Color;
    } steps[] = {{0, Red},           {Eighth - 1, Red},
                 {Eighth, Green},    {4 * Eighth - 1, Green},
                 {4 * Eighth, Blue}, {6 * Eighth - 1, Blue}};
    for (const auto& step : steps) {
        At(start + step.Time);
        EXPECT_EQ(ShownColor(), step.Color) << "at " << step.Time << " us";
    }
    At(start + 6 * Eighth);
    Deliver();
    EXPECT_EQ(ShownColor(), Red) << "the loop starts again at the first frame";
    At(start + 7 * Eighth);
    EXPECT_EQ(ShownColor(), Green);
}

TEST_F(BuildPlaybackTest, ABuildWhileTheMovieLoopsStopsAndClosesItBeforeTheProgressWindowOpens) {
    BuildMovie("first.avi");
    PlayToEnd(clock.Now());
    ASSERT_TRUE(wnd.MovieOpen && wnd.MoviePlaying);
    wnd.AutoPlayChk->SetChecked(false);

    BuildMovie("second.avi");

    ASSERT_EQ(watch.Seen.size(), 2u);
    EXPECT_FALSE(watch.Seen[1].PlayerOpenAtShow);
    EXPECT_FALSE(watch.Seen[1].StateSetAtShow);
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen());
    EXPECT_EQ(wnd.MediaPlayer1->MovieWindow(), nullptr) << "closing takes the movie window";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BuildPlaybackTest, ABuildDuringTheFirstPlaybackDoesNotStopIt) {
    BuildMovie("first.avi");
    At(clock.Now() + 2 * Eighth); // still playing, nothing heard yet
    ASSERT_FALSE(wnd.MovieOpen || wnd.MoviePlaying);
    wnd.AutoPlayChk->SetChecked(false);

    BuildMovie("second.avi");

    ASSERT_EQ(watch.Seen.size(), 2u);
    EXPECT_TRUE(watch.Seen[1].PlayerOpenAtShow);
    EXPECT_TRUE(watch.Seen[1].PlayerPlayingAtShow);
    EXPECT_TRUE(wnd.MediaPlayer1->IsPlaying()) << "the first movie plays on";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BuildPlaybackTest, AutoPlayAfterALoopOpensTheNewFileInPlaceOfTheOld) {
    BuildMovie("first.avi");
    PlayToEnd(clock.Now());
    const std::string second = BuildMovie("second.avi");
    EXPECT_EQ(wnd.MediaPlayer1->FileName(), second);
    EXPECT_TRUE(wnd.MediaPlayer1->IsPlaying());
    PlayToEnd(clock.Now());
    EXPECT_TRUE(wnd.MediaPlayer1->IsPlaying()) << "the new movie loops";
    EXPECT_TRUE(dialogs.shown.empty());
}

// The stop of a looping movie posts "aborted", which is heard after the build cleared the state
// and sets it again. With nothing open after that build, the next one must still run.
TEST_F(BuildPlaybackTest, ABuildAfterTheLoopWasStoppedAndNothingReopenedStillRuns) {
    BuildMovie("first.avi");
    PlayToEnd(clock.Now());
    wnd.AutoPlayChk->SetChecked(false);
    BuildMovie("second.avi");
    Deliver();
    ASSERT_FALSE(wnd.MediaPlayer1->IsOpen());
    ASSERT_TRUE(wnd.MovieOpen && wnd.MoviePlaying) << "the late notification set the state";

    wnd.AutoPlayChk->SetChecked(true);
    const std::string third = BuildMovie("third.avi");

    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().front();
    ASSERT_EQ(watch.Seen.size(), 3u);
    EXPECT_FALSE(watch.Seen[2].StateSetAtShow) << "cleared whether or not a movie was open";
    EXPECT_EQ(wnd.MediaPlayer1->FileName(), third);
    EXPECT_TRUE(wnd.MediaPlayer1->IsPlaying());
}

// A movie's end is posted; a build that comes before it is heard closes the movie, and the end
// then has nothing to play again.
TEST_F(BuildPlaybackTest, AnEndHeardAfterABuildClosedTheMovieIsNotAnError) {
    BuildMovie("first.avi");
    PlayToEnd(clock.Now());       // the loop begins
    At(clock.Now() + 6 * Eighth); // the second end is posted, not heard yet
    wnd.AutoPlayChk->SetChecked(false);

    BuildMovie("second.avi"); // hears the end during the build

    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().front();
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen());
}

} // namespace
