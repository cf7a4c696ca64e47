// What the window does while its build runs: a second build command does nothing, and a close
// ends the build after the current frame, completes the file, and only then closes the window.
#include <QApplication>
#include <QTimer>

#include <QFile>

#include "BuildCommandsFixture.h"
#include "app/ProjectCommands.h"
#include "avi/AviTuning.h"
#include "builder/Fbwnd.h"
#include "display/ListBox.h"
#include "player/MediaPlayer.h"

namespace {

using TTexts = std::vector<std::string>;

class BuildDuringBuildTest : public BuildCommandTest {
protected:
    void SetUp() override {
        files = {Bitmap("a.bmp", Red), Bitmap("b.bmp", Green), Bitmap("c.bmp", Blue)};
        Drop(files);
        ASSERT_EQ(wnd.Listbox1->Count(), 3);
        SetDuration(0, 2);
        SetDuration(1, 3);
        out = SetOutput("out.avi");
        // The work is saved, so closing asks nothing about it.
        dialogs.files = {out + ".flickwright"};
        Run(&TAVIListWnd::SaveProjectAs1);
        ASSERT_FALSE(wnd.HasUnsavedChanges());
    }
    // Runs the program's event loop with F9 in it; returns its exit code (99: nothing ended it).
    int RunLoopWithBuild() {
        QTimer::singleShot(0, &hooks, [this] { Run(&TAVIListWnd::BuildAVIMenu); });
        QTimer::singleShot(30000, &hooks, [] { QCoreApplication::exit(99); });
        return QCoreApplication::exec();
    }

    std::vector<std::string> files;
    const std::vector<int32_t> durations = {2, 3, 1};
    std::string out;
};

struct TSecondCase {
    const char* Name;
    // A pointer to a member of the window, so one test body can issue either build command through
    // Run.
    TMenuCommand Command;
};

void PrintTo(const TSecondCase& c, std::ostream* os) {
    *os << c.Name;
}

class SecondCommandTest : public BuildDuringBuildTest,
                          public testing::WithParamInterface<TSecondCase> {};

TEST_P(SecondCommandTest, DoesNothingWhileABuildRuns) {
    wnd.AutoPlayChk->SetChecked(false);
    // Stays null if the progress text never comes, so the check after the build also catches a
    // hook that did not run.
    TBuildWnd* first = nullptr;
    // The hook must be in place before the build starts. It runs inside that build, so the second
    // command is issued while the first is halfway through its frames.
    WhenProgress("Working On 2 of 3", [&] {
        first = wnd.RunningBuild;
        Run(GetParam().Command);
        EXPECT_EQ(wnd.RunningBuild, first);
        EXPECT_EQ(BuildWnd, first);
    });
    Run(&TAVIListWnd::BuildAVIMenu);
    EXPECT_NE(first, nullptr) << "the build came by frame 2";
    EXPECT_EQ(watch.Seen.size(), 1u) << "no second progress window";
    EXPECT_TRUE(dialogs.shown.empty());
    // The file must be just what one undisturbed build writes: all three frames with their
    // durations.
    ExpectAviHolds(out, SamplesOf(files, durations), LengthOf(durations, 3));
}

INSTANTIATE_TEST_SUITE_P(Commands, SecondCommandTest,
                         testing::Values(TSecondCase{"F9", &TAVIListWnd::BuildAVIMenu},
                                         TSecondCase{"F10", &TAVIListWnd::BuildAVICMenu}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TCloseCase {
    const char* Name;
    const char* ClosedAt; // the progress text when the close comes
    // The frame named in the progress text is still written, so a close at "Working On 2 of 3"
    // leaves 2 frames, not 1.
    size_t Frames;        // frames in the file
};

void PrintTo(const TCloseCase& c, std::ostream* os) {
    *os << c.Name;
}

class CloseDuringBuildTest : public BuildDuringBuildTest,
                             public testing::WithParamInterface<TCloseCase> {};

// The window's visibility is read right after close returns, still inside the build, to tell a
// postponed close from an immediate one. Auto-play is not switched off here, so a closed player at
// the end is owed to the closing.
TEST_P(CloseDuringBuildTest, EndsTheBuildAfterTheCurrentFrameThenCloses) {
    const TCloseCase& c = GetParam();
    bool visibleAfterClose = false;
    WhenProgress(c.ClosedAt, [&] {
        wnd.close();
        visibleAfterClose = wnd.isVisible();
    });
    // A result of 99 would mean that the timer ended the loop, because the window never finished
    // closing.
    EXPECT_EQ(RunLoopWithBuild(), 0) << "the close, once the build ended, ends the program";
    EXPECT_TRUE(visibleAfterClose) << "the close waited for the build";
    EXPECT_FALSE(wnd.isVisible());
    // A duration read after the window's state was freed would have been an error.
    EXPECT_TRUE(dialogs.shown.empty());
    // Takes the first Frames files; the count must not exceed the number of files, or the iterator
    // runs past the end.
    const std::vector<std::string> written(files.begin(), files.begin() + c.Frames);
    ExpectAviHolds(out, SamplesOf(written, durations), LengthOf(durations, c.Frames));
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_TRUE(watch.Seen[0].Closed);
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen()) << "a closing window plays nothing";
    EXPECT_EQ(wnd.RunningBuild, nullptr);
    EXPECT_EQ(wnd.FlipDurations.Count(), 0) << "the window's own close steps ran after";
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseDuringBuildTest,
                         testing::Values(TCloseCase{"AtTheFirstFrame", "Working On 1 of 3", 1},
                                         TCloseCase{"AtTheSecondFrame", "Working On 2 of 3", 2},
                                         TCloseCase{"AtTheLastFrame", "Working On 3 of 3", 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// At this text all three frames have been worked on, so nothing is cut from the file; what the
// close must prevent is the playback that would follow.
TEST_F(BuildDuringBuildTest, ACloseDuringTheLoadingTextStillWaitsAndPlaysNothing) {
    const std::string loading = "Loading " + out + " ... ";
    WhenProgress(loading, [&] { wnd.close(); });
    EXPECT_EQ(RunLoopWithBuild(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
    ExpectAviHolds(out, SamplesOf(files, durations), LengthOf(durations, 3));
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen());
}

TEST_F(BuildDuringBuildTest, AnErrorThatEndsTheBuildIsShownBeforeTheWindowCloses) {
    // A disk with no room: the first frame's write ends the build with an error.
    AviTuning().WriteLimit = 0;
    WhenProgress("Working On 1 of 3", [&] {
        Run(&TAVIListWnd::ClearfileList); // the build has its own copy of the list
        wnd.close();
    });
    dialogs.answers = {mrDiscard}; // the cleared list is not saved
    EXPECT_EQ(RunLoopWithBuild(), 0);
    AviTuning() = TAviTuning{};
    EXPECT_EQ(dialogs.Texts(), (TTexts{"Cannot write " + out + ": No space left on device",
                                       "Save the changes to out.avi.flickwright?"}));
    EXPECT_EQ(dialogs.MainVisible, std::vector<bool>{true});
    EXPECT_EQ(dialogs.ProgressUp, std::vector<bool>{false});
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out))) << "no partial file was left";
}

TEST_F(BuildDuringBuildTest, TheWindowClosesNormallyAfterABuild) {
    wnd.AutoPlayChk->SetChecked(false);
    // The save follows the checkbox change, so whatever that altered in the project is already
    // stored when the close comes.
    Run(&TAVIListWnd::SaveProject1);
    Run(&TAVIListWnd::BuildAVIMenu);
    // The build has finished before the loop starts, so this close finds none running and
    // CloseAfterBuild is expected to be false.
    QTimer::singleShot(0, &hooks, [this] { wnd.close(); });
    QTimer::singleShot(30000, &hooks, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_FALSE(wnd.CloseAfterBuild);
}

} // namespace
