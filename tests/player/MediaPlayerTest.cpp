// The player component: its commands and settings, the notifications that tell how a play ended
// (posted, delivered from the event loop), and the movie window that shows each frame at its time.
#include "player/MediaPlayer.h"
#include "PlayerFixture.h"
#include "player/DeviceError.h"
#include "player/MovieWnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace {

// Runs the player on a manual clock: time moves when a test sets it, and frames change when At
// polls, so each expectation holds at an exact microsecond. Notifications gather in notes until
// Deliver hands them out.
class MediaPlayerTest : public testing::Test {
protected:
    // The listener reads NotifyValue on delivery, not on posting. When two notifications are
    // queued, as after Stop, the player must therefore set each value just before it emits it, or
    // the lists compared below would repeat the later one.
    void SetUp() override {
        QObject::connect(&player, &TMediaPlayer::OnNotify, [this](TMediaPlayer* Sender) {
            EXPECT_EQ(Sender, &player);
            notes.push_back(Sender->NotifyValue());
        });
    }
    // A failed write is an EXPECT because ASSERT cannot be used in a function that returns a
    // value. A test that writes a second movie while the first is open gives it another name, so
    // the open file is not overwritten.
    std::string Write(const TTestMovie& Movie, const std::string& Name = "movie.avi") {
        const std::string path = (dir / Name).string();
        EXPECT_TRUE(WriteTestMovie(path, Movie));
        return path;
    }
    // Opens the movie of durations 1, 3, 2 at 8 frames per second (frames at 0, 1 and 4).
    void OpenMovie() {
        player.SetFileName(
            Write(MovieOf(TTestCodec::Raw24, FramesForDurations({1, 3, 2}, {Red, Green, Blue}))));
        player.Open();
    }
    // Time is absolute, not a step. Tests that play again later add clock.Now() or a saved start
    // to it.
    void At(int64_t Time) {
        clock.Set(Time);
        player.Poll();
    }
    // Hands out the notifications posted so far.
    std::vector<TMPNotifyValues> Deliver() {
        // Queued notifications are sent at once, without running an event loop. The exchange
        // empties the list, so each call returns what arrived since the previous one and an empty
        // result means nothing new was posted.
        QCoreApplication::sendPostedEvents();
        return std::exchange(notes, {});
    }
    // The colour at the centre of the movie window, as it paints itself.
    uint32_t ShownColor() {
        // grab makes the window paint into a pixmap, so the colour has been through its real
        // drawing code. The mask drops the alpha byte to compare with 0xRRGGBB values.
        const QImage shot = player.MovieWindow()->grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffff;
    }
    // Gives the message of the Exception a command raises, or an empty string if it raises none.
    // Another exception type passes through and fails the test.
    static std::string RaisedBy(const std::function<void()>& Command) {
        try {
            Command();
        } catch (const Exception& error) {
            return error.Message();
        }
        return "";
    }

    // Members are destroyed in reverse order, so the player goes before the clock it points to and
    // before the folder its movie was opened from.
    TManualClock clock;
    TTempDir dir;
    TMediaPlayer player{nullptr, &clock};
    std::vector<TMPNotifyValues> notes;
};

using Notes = std::vector<TMPNotifyValues>;

// Close with nothing open must stay silent even with both settings on: it neither raises nor posts
// a success.
TEST_F(MediaPlayerTest, StopAndPlayWithNothingOpenRaiseAndCloseDoesNothing) {
    EXPECT_EQ(RaisedBy([&] { player.Stop(); }), "No MCI device open");
    EXPECT_EQ(RaisedBy([&] { player.Play(); }), "No MCI device open");
    player.SetWait(true);
    player.SetNotify(true);
    EXPECT_EQ(RaisedBy([&] { player.Close(); }), "");
    EXPECT_EQ(Deliver(), Notes{});
}

// The width of 37 gives rows of 111 bytes, padded to 112 in the file, so the window size has to
// come from the picture and not from the stored row. The title keeps the case of the file name and
// leaves out the folder.
TEST_F(MediaPlayerTest, OpenMakesAHiddenWindowOfTheVideosSizeNamedAfterTheFile) {
    TTestMovie movie = MovieOf(TTestCodec::Raw24, {{0, Red}});
    movie.Width = 37;
    movie.Height = 21;
    player.SetFileName(Write(movie, "Clip One.AVI"));
    player.Open();
    ASSERT_TRUE(player.IsOpen());
    TMovieWnd* window = player.MovieWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(37, 21));
    EXPECT_EQ(window->windowTitle(), "Clip One.AVI");
    EXPECT_EQ(Deliver(), Notes{}) << "Open notifies only when asked to";
    player.Play();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MediaPlayerTest, TheWindowShowsEachFrameAtTheTimeItsPositionSays) {
    OpenMovie();
    // A start other than zero shows that frame times count from Play and not from the clock's
    // origin.
    const int64_t start = 5000000;
    clock.Set(start);
    player.Play();
    // Each colour is checked at its first microsecond and at the last one before the next change,
    // so a frame shown one microsecond early or late fails.
    const struct {
        int64_t Time;
        uint32_t Color;
    } steps[] = {{0, Red},           {Eighth - 1, Red},
                 {Eighth, Green},    {4 * Eighth - 1, Green},
                 {4 * Eighth, Blue}, {5 * Eighth - 1, Blue}};
    for (const auto& step : steps) {
        At(start + step.Time);
        EXPECT_EQ(ShownColor(), step.Color) << "at " << step.Time << " us";
        EXPECT_TRUE(player.IsPlaying());
    }
    // Durations 1 + 3 + 2 make positions 0 to 5, and the play ends on reaching position 5, five
    // periods after the start, not six.
    At(start + 5 * Eighth);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(ShownColor(), Blue) << "the last frame stays after the end";
}

// Rows of 9 pixels take 27 bytes and are padded to 28, and they are stored bottom up. Comparing
// every pixel catches a skewed row or a flipped picture, which one centre pixel would miss.
TEST_F(MediaPlayerTest, TheWindowPaintsEveryPixelOfTheFrameTheRightWayUp) {
    TTestMovie movie = MovieOf(TTestCodec::Raw24, {{0, 0x000040}});
    movie.Width = 9;
    movie.Height = 6;
    movie.Pattern = true;
    player.SetFileName(Write(movie));
    player.Open();
    player.Play();
    const QImage shot = player.MovieWindow()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(9, 6));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(shot.pixel(x, y) & 0xffffff, TestPixel(movie, movie.Frames[0], x, y))
                << x << "," << y;
        }
    }
}

TEST_F(MediaPlayerTest, TheEndIsNotifiedAsSuccessfulFromTheEventLoopNotFromThePlayer) {
    OpenMovie();
    player.Play();
    At(5 * Eighth);
    EXPECT_TRUE(notes.empty()) << "posted, not called from inside the player";
    EXPECT_EQ(Deliver(), Notes{nvSuccessful});
    EXPECT_EQ(player.NotifyValue(), nvSuccessful);
}

TEST_F(MediaPlayerTest, PlayingAgainOnEachSuccessfulEndLoopsTheMovie) {
    int plays = 0;
    // This slot runs inside Deliver, after the fixture's own, since Qt calls slots in the order
    // they were connected. The first and second ends start another play; at the third, plays
    // reaches 3 and the loop stops.
    QObject::connect(&player, &TMediaPlayer::OnNotify, [&](TMediaPlayer* Sender) {
        if (Sender->NotifyValue() == nvSuccessful && ++plays < 3) {
            Sender->Play();
        }
    });
    OpenMovie();
    player.Play();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // From the second round on, the play was already started by the previous Deliver while the
        // clock stood still, so the current time is its exact start.
        const int64_t start = clock.Now();
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_EQ(ShownColor(), Red) << "each play starts again at the first frame";
        At(start + 4 * Eighth);
        EXPECT_EQ(ShownColor(), Blue);
        At(start + 5 * Eighth);
        EXPECT_EQ(Deliver(), Notes{nvSuccessful});
    }
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(MediaPlayerTest, NotifyOffSilencesOnePlayOnly) {
    OpenMovie();
    // An explicit false differs from a setting never made, although Notify() reads false in both
    // cases: this play is silent, while the next one, with nothing set, notifies.
    player.SetNotify(false);
    player.Play();
    EXPECT_FALSE(player.Notify()) << "the setting is used up by the command";
    At(5 * Eighth);
    EXPECT_EQ(Deliver(), Notes{});
    player.Play(); // not set: Play notifies
    At(clock.Now() + 5 * Eighth);
    EXPECT_EQ(Deliver(), Notes{nvSuccessful});
}

TEST_F(MediaPlayerTest, StopAbortsThePlayAndHoldsTheFrame) {
    OpenMovie();
    player.Play();
    At(2 * Eighth);
    // Set after Play, this belongs to Stop. Two notifications follow in order: the play's abort,
    // then the success of Stop itself.
    player.SetNotify(true);
    player.Stop();
    EXPECT_EQ(Deliver(), (Notes{nvAborted, nvSuccessful}));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.MovieWindow()->isVisible());
    // Far beyond the end at position 5, so a play still running would have turned blue and posted
    // a success.
    At(20 * Eighth);
    EXPECT_EQ(ShownColor(), Green);
    EXPECT_EQ(Deliver(), Notes{});
    // Play goes on from the held position: frame 4 is two periods away.
    const int64_t resumed = clock.Now();
    player.Play();
    At(resumed + 2 * Eighth);
    EXPECT_EQ(ShownColor(), Blue);
}

TEST_F(MediaPlayerTest, CloseAbortsThePlayAndRemovesTheWindow) {
    OpenMovie();
    player.Play();
    player.SetWait(true);
    // Silences Close's own success but not the abort, which belongs to the play started earlier
    // with its own request.
    player.SetNotify(false);
    player.Close();
    EXPECT_EQ(Deliver(), Notes{nvAborted});
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.MovieWindow(), nullptr);
    EXPECT_EQ(RaisedBy([&] { player.Stop(); }), "No MCI device open");
}

// The old movie's abort comes before the new one's success, and opening does not carry the playing
// state over: the new movie waits for Play.
TEST_F(MediaPlayerTest, OpenClosesTheOpenMovieFirst) {
    OpenMovie();
    player.Play();
    player.SetFileName(Write(MovieOf(TTestCodec::Raw24, {{0, Yellow}}), "next.avi"));
    player.SetNotify(true);
    player.Open();
    EXPECT_EQ(Deliver(), (Notes{nvAborted, nvSuccessful}));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.MovieWindow()->windowTitle(), "next.avi");
    player.Play();
    EXPECT_EQ(ShownColor(), Yellow);
}

// The open movie is closed before the new file is tried, so a failed Open does not fall back to
// it, and its abort is still delivered although Open raised.
TEST_F(MediaPlayerTest, AFailedOpenRaisesAndLeavesNothingOpen) {
    OpenMovie();
    player.Play();
    const std::string missing = (dir / "missing.avi").string();
    player.SetFileName(missing);
    EXPECT_EQ(RaisedBy([&] { player.Open(); }), "Cannot open file " + missing);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.MovieWindow(), nullptr);
    EXPECT_EQ(Deliver(), Notes{nvAborted});
    const std::string text = (dir / "list.txt").string();
    WriteTestMovie(text, MovieOf(TTestCodec::Raw24, {})); // a header only, no frames: plays
    std::filesystem::resize_file(text, 100);              // cut: not a movie any more
    player.SetFileName(text);
    // A result of 0 from rfind with start 0 means the message begins with this text; whatever
    // follows the path is left open.
    EXPECT_EQ(RaisedBy([&] { player.Open(); }).rfind("Cannot play " + text, 0), 0u);
}

TEST_F(MediaPlayerTest, ASecondNotifiedPlaySupersedesTheFirst) {
    OpenMovie();
    player.Play();
    At(Eighth);
    player.Play();
    EXPECT_EQ(Deliver(), Notes{nvSuperseded});
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(ShownColor(), Green) << "the movie plays on";
    // The second Play did not restart the movie, so the end is still five periods after the first
    // Play. Only the second request is answered with success.
    At(Eighth + 4 * Eighth);
    EXPECT_EQ(Deliver(), Notes{nvSuccessful});
}

// Unlike a notifying Play, a silent one does not supersede: the first request stays pending and
// gets its success at the end.
TEST_F(MediaPlayerTest, APlayThatDoesNotAskLeavesTheEarlierNotificationStanding) {
    OpenMovie();
    player.Play();
    At(Eighth);
    player.SetNotify(false);
    player.Play();
    EXPECT_EQ(Deliver(), Notes{});
    At(5 * Eighth);
    EXPECT_EQ(Deliver(), Notes{nvSuccessful});
}

TEST_F(MediaPlayerTest, ClosingTheMovieWindowStopsThePlayAndNotifiesAborted) {
    OpenMovie();
    player.Play();
    At(Eighth);
    EXPECT_TRUE(player.MovieWindow()->close());
    EXPECT_FALSE(player.MovieWindow()->isVisible());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(Deliver(), Notes{nvAborted});
    // The movie stays open: the next build's Stop and Close find it.
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(RaisedBy([&] { player.Stop(); }), "");
    player.Play();
    EXPECT_TRUE(player.MovieWindow()->isVisible());
    // Two closes follow but one abort is expected: the first interrupts a play, the second finds
    // the movie already stopped.
    player.MovieWindow()->close();
    player.MovieWindow()->show();
    player.MovieWindow()->close(); // closed while stopped: nothing to report
    EXPECT_EQ(Deliver(), Notes{nvAborted});
}

// Nothing here moves the clock, so the waiting Play must advance it itself, and stop exactly at
// the end. The notification is still posted rather than called, and the Wait setting is used up by
// the command.
TEST_F(MediaPlayerTest, WaitMakesPlayReturnAtTheEnd) {
    OpenMovie();
    const int64_t start = clock.Now();
    player.SetWait(true);
    player.SetNotify(true);
    player.Play();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.Playback().Ended());
    EXPECT_EQ(clock.Now(), start + 5 * Eighth);
    EXPECT_EQ(ShownColor(), Blue);
    EXPECT_EQ(Deliver(), Notes{nvSuccessful});
    EXPECT_FALSE(player.Wait());
}

TEST_F(MediaPlayerTest, ThePlayersOwnTimerPlaysTheMovieToItsEnd) {
    // The system clock and the event loop alone: 3 frames at 100 per second.
    TMediaPlayer realPlayer;
    TTestMovie movie = MovieOf(TTestCodec::Raw24, FramesForDurations({1, 1, 1}, {Red, Blue}));
    movie.Fps = 100;
    realPlayer.SetFileName(Write(movie));
    realPlayer.Open();
    QEventLoop loop;
    bool ended = false;
    // Connecting before Play loses nothing, and the posted notification cannot arrive before the
    // loop runs. If the timeout quits the loop instead, ended stays false and the test fails
    // rather than hangs.
    QObject::connect(&realPlayer, &TMediaPlayer::OnNotify, [&](TMediaPlayer* Sender) {
        ended = Sender->NotifyValue() == nvSuccessful;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a safety net, not a measurement
    realPlayer.Play();
    loop.exec();
    EXPECT_TRUE(ended);
    EXPECT_EQ(realPlayer.Playback().FramePosition(), 2);
}

TEST_F(MediaPlayerTest, APlayerDestroyedWhilePlayingLeavesNothingBehind) {
    // Held by pointer so that the test can destroy it at a chosen moment, while it is playing and
    // has a notification queued. Sending the posted events afterwards must reach no listener.
    auto doomed = std::make_unique<TMediaPlayer>(nullptr, &clock);
    int calls = 0;
    QObject::connect(doomed.get(), &TMediaPlayer::OnNotify, [&] { ++calls; });
    doomed->SetFileName(
        Write(MovieOf(TTestCodec::Raw24, FramesForDurations({1, 3, 2}, {Red, Green, Blue}))));
    doomed->Open();
    doomed->Play();
    doomed->Play(); // posts a superseded notification
    doomed.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace

namespace {

// A movie's size, the screen space available and the window size expected. A default QSize is
// invalid and stands for an unknown screen.
struct FitCase {
    QSize video, room, window;
};

class MovieWindowFit : public testing::TestWithParam<FitCase> {};

TEST_P(MovieWindowFit, ScalesALargeMovieDownToTheScreenAndNeverUp) {
    EXPECT_EQ(TMovieWnd::FittedSize(GetParam().video, GetParam().room), GetParam().window);
}

// The window may take nine tenths of the room in each direction. For 4032 x 3024 in 1600 x 1000
// the limit is 1440 x 900; the height decides, and 4032 * 900 / 3024 gives 1200 x 900. An empty
// video still gets one pixel each way.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MovieWindowFit,
    testing::Values(FitCase{{4032, 3024}, {1600, 1000}, {1200, 900}}, // a phone's photographs
                    FitCase{{1000, 100}, {800, 600}, {720, 72}},      // the width decides
                    FitCase{{1440, 900}, {1600, 1000}, {1440, 900}},  // just fits: as it is
                    FitCase{{320, 240}, {1600, 1000}, {320, 240}},    // never enlarged
                    FitCase{{320, 240}, {}, {320, 240}},              // no screen known
                    FitCase{{0, 0}, {800, 600}, {1, 1}}));

TEST_F(MediaPlayerTest, AMovieLargerThanTheScreenOpensFittedAndIsDrawnWithItsAspect) {
    TTestMovie movie = MovieOf(TTestCodec::Raw24, {{0, Red}});
    movie.Width = 1200;
    movie.Height = 400;
    player.SetFileName(Write(movie));
    player.Open();
    player.Play();
    TMovieWnd* window = player.MovieWindow();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    ASSERT_LT(room.width() * 9 / 10, 1200) << "the test wants a screen narrower than the movie";
    const QSize fitted = TMovieWnd::FittedSize({1200, 400}, room);
    EXPECT_EQ(window->size(), fitted);
    // Cross-multiplying compares the ratios without division. A fitted width of 720 needs a height
    // of 240: 720 * 400 equals 240 * 1200.
    EXPECT_EQ(fitted.width() * 400, fitted.height() * 1200) << "aspect kept";
    EXPECT_EQ(ShownColor(), Red);

    // Made taller by the user: the frame keeps its shape, black above and below.
    window->resize(300, 300);
    // A 1200 x 400 movie in 300 x 300 is drawn 300 x 100, centred on rows 100 to 199. Rows 5 and
    // 294 therefore fall in the black bars, and column 2 of the middle row is still picture.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixel(150, 150) & 0xffffff, Red);
    EXPECT_EQ(shot.pixel(150, 5) & 0xffffff, 0u);
    EXPECT_EQ(shot.pixel(150, 294) & 0xffffff, 0u);
    EXPECT_EQ(shot.pixel(2, 150) & 0xffffff, Red) << "the frame spans the width: 300 x 100";
}

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
};

// Takes the parameter through WithParamInterface because MediaPlayerTest is already a
// testing::Test; TestWithParam would bring in that base a second time.
class MovieWindowKeys : public MediaPlayerTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(MovieWindowKeys, EscAndCtrlWCloseItAsItsButtonDoes) {
    OpenMovie();
    player.Play();
    At(Eighth);
    QKeyEvent press(QEvent::KeyPress, GetParam().key, GetParam().modifiers);
    // sendEvent handles the key before it returns, so the window can be checked at once. A key
    // that does not close it must also leave the play running and post nothing.
    QCoreApplication::sendEvent(player.MovieWindow(), &press);
    EXPECT_EQ(player.MovieWindow()->isVisible(), !GetParam().closes);
    EXPECT_EQ(player.IsPlaying(), !GetParam().closes);
    EXPECT_EQ(Deliver(), GetParam().closes ? Notes{nvAborted} : Notes{});
}

// The modifiers must match exactly: W alone and Ctrl+Shift+W leave the window open. The names
// become part of the test names, so they must be unique and free of spaces and signs such as +.
INSTANTIATE_TEST_SUITE_P(Keys, MovieWindowKeys,
                         testing::Values(KeyCase{"Esc", Qt::Key_Escape, Qt::NoModifier, true},
                                         KeyCase{"CtrlW", Qt::Key_W, Qt::ControlModifier, true},
                                         KeyCase{"W", Qt::Key_W, Qt::NoModifier, false},
                                         KeyCase{"CtrlShiftW", Qt::Key_W,
                                                 Qt::ControlModifier | Qt::ShiftModifier, false},
                                         KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
