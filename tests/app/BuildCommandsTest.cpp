// F9 through the real window: what it builds, what the progress window shows, and how errors
// reach the user.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <filesystem>

#include "BuildCommandsFixture.h"
#include "builder/Fbwnd.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "player/MediaPlayer.h"
#include "player/MovieWnd.h"
#include "support/Demux.h"
#include "support/Movie.h"

namespace {

using TTexts = std::vector<std::string>;

// Drives the real main window from dropped bitmaps to a finished movie file and checks every stage
// of that path. Each test fills the list, sets durations and the output name, then runs a menu
// command. Afterwards it compares three records: what the progress window painted, which dialogs
// came up, and what the written file holds when read back. The output name must be set before the
// command, since its extension picks the container. Two parameterised suites repeat the path over
// frame rates and over containers that cannot store raw frames.
int ProgressWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A progress window has the main window as its owner yet still counts as top level,
        // because Qt lists windows here whether or not they have a parent. Hidden ones are counted
        // too.
        n += qobject_cast<TBuildWnd*>(w) != nullptr ? 1 : 0;
    }
    return n;
}

TEST_F(BuildCommandTest, AnEmptyListOpensNoWindowAndWritesNothing) {
    const std::string out = SetOutput("empty.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    Run(&TAVIListWnd::BuildAVICMenu);
    EXPECT_EQ(ProgressWindows(), 0);
    // The count above sees only windows that still exist; this record would also hold one that
    // opened and closed during a command.
    EXPECT_TRUE(watch.Seen.empty());
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BuildCommandTest, BuildsTheListAtItsDurationsThroughAProgressWindowOwnedByTheMainWindow) {
    wnd.AutoPlayChk->SetChecked(false);
    const std::vector<std::string> files = {Bitmap("a.bmp", Red), Bitmap("b.bmp", Green),
                                            Bitmap("c.bmp", Blue)};
    Drop(files);
    // Stops here if the drop failed, since the durations below are set by list index.
    ASSERT_EQ(wnd.Listbox1->Count(), 3);
    const std::vector<int32_t> durations = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        SetDuration(i, durations[static_cast<size_t>(i)]);
    }
    const std::string out = SetOutput("Movie One.avi");

    Run(&TAVIListWnd::BuildAVIMenu);

    // Must be an assertion that ends the test, because the next line indexes the first entry.
    ASSERT_EQ(watch.Seen.size(), 1u);
    const TProgressSeen& seen = watch.Seen[0];
    EXPECT_FALSE(seen.ShownModal);
    EXPECT_EQ(seen.Owner, &wnd);
    // The list is compared whole, so order and repeats count too. The loading text is painted even
    // though auto-play is off.
    EXPECT_EQ(seen.Painted, (TTexts{"Working On 1 of 3", "Working On 2 of 3", "Working On 3 of 3",
                                    "Loading " + out + " ... "}));
    EXPECT_TRUE(seen.Closed) << "the window closes at once";
    EXPECT_EQ(seen.LabelAtClose, "") << "F9 leaves an empty label";
    EXPECT_EQ(wnd.RunningBuild, nullptr);
    EXPECT_EQ(BuildWnd, nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
    ExpectAviHolds(out, SamplesOf(files, durations), LengthOf(durations, 3));
    const TDemuxed avi = Demux(out);
    EXPECT_EQ(avi.timeBaseNum, 1);
    EXPECT_EQ(avi.timeBaseDen, 8) << "the rate of FPSSpin";
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen()) << "auto-play off";

    // Taken while the closed window is still a child of the main window; QPointer turns null by
    // itself when the object is destroyed.
    QPointer<QWidget> progress = wnd.findChild<TBuildWnd*>();
    // No event loop runs in this test, so a deferred delete would stay queued. Naming the event
    // type makes Qt deliver it now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(progress.isNull()) << "the closed progress window is destroyed";
}

struct TRateCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* Name;
    const char* Typed;    // the text of FPSSpin when F9 comes
    const char* BoxAfter; // its text after the build
    int Rate;             // frames per second of the file
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const TRateCase& c, std::ostream* os) {
    *os << c.Name;
}

// The box text and the built rate are separate columns because they can differ: "-5" stays in the
// box while the file is built at 1 frame per second.
const TRateCase RateCases[] = {
    {"ZeroBecomesOneInTheBox", "0", "1", 1},
    {"NegativeBuiltAsOneAndLeftInTheBox", "-5", "-5", 1},
    {"AboveTheRangeAsTyped", "12000", "12000", 12000},
    {"InRange", "25", "25", 25},
};

class RateTest : public BuildCommandTest, public testing::WithParamInterface<TRateCase> {};

TEST_P(RateTest, TheFrameRateOfTheBoxReachesTheFile) {
    const TRateCase& c = GetParam();
    wnd.AutoPlayChk->SetChecked(false);
    Drop({Bitmap("a.bmp", Red), Bitmap("b.bmp", Blue)});
    const std::string out = SetOutput("rate.avi");
    // Sets the text itself, so values such as "-5" and "12000" reach the command as a user would
    // have typed them.
    wnd.FPSSpin->SetText(QString::fromLatin1(c.Typed));
    Run(&TAVIListWnd::BuildAVIMenu);
    EXPECT_EQ(wnd.FPSSpin->Text().toStdString(), c.BoxAfter);
    const TDemuxed avi = Demux(out);
    ASSERT_EQ(avi.error, "");
    // One period is num/den seconds, so a rate of 25 must give 1/25.
    EXPECT_EQ(avi.timeBaseNum, 1);
    EXPECT_EQ(avi.timeBaseDen, c.Rate);
    EXPECT_EQ(avi.packets.size(), 2u);
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Rates, RateTest, testing::ValuesIn(RateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BuildCommandTest,
       AMissingFrameIsReportedAfterTheProgressWindowClosedAndTheFileHoldsTheRest) {
    const std::vector<std::string> files = {Bitmap("a.bmp", Red), Bitmap("b.bmp", Green),
                                            Bitmap("c.bmp", Blue)};
    Drop(files);
    ASSERT_EQ(wnd.Listbox1->Count(), 3);
    SetDuration(0, 2);
    // Removed only after the drop, so the list still counts three frames and the build meets the
    // gap when it reaches the third.
    std::filesystem::remove(files[2]);
    const std::string out = SetOutput("partial.avi");

    Run(&TAVIListWnd::BuildAVIMenu); // auto-play is on, but nothing is played

    EXPECT_EQ(dialogs.Texts(), TTexts{"Cannot open file " + files[2]});
    // Holds one entry per dialog, telling whether the progress window was still up when it
    // appeared.
    EXPECT_EQ(dialogs.ProgressUp, std::vector<bool>{false});
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_TRUE(watch.Seen[0].Closed);
    EXPECT_EQ(watch.Seen[0].Painted, (TTexts{"Working On 1 of 3", "Working On 2 of 3"}))
        << "the error skips the rest of the command";
    // Only the first duration was set; the second frame keeps the 1 it got when dropped.
    const std::vector<int32_t> durations = {2, 1};
    ExpectAviHolds(out, SamplesOf({files[0], files[1]}, durations), LengthOf(durations, 2));
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen());
    EXPECT_EQ(wnd.RunningBuild, nullptr);
}

TEST_F(BuildCommandTest, NoFileAfterTheBuildShowsNothingMoreAndPlaysNothing) {
    Drop({Bitmap("a.bmp", Red)});
    const std::string out = SetOutput("no/such/folder/out.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_EQ(watch.Seen.size(), 1u);
    // The label stays at the loading text here, while the successful build of three frames above
    // ends with an empty one.
    EXPECT_EQ(watch.Seen[0].LabelAtClose, "Loading " + out + " ... ");
    EXPECT_TRUE(watch.Seen[0].Closed);
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen());
    // Only the builder's own messages: the stream, the format and the one write failed.
    EXPECT_EQ(dialogs.Texts(),
              (TTexts{"AVIFileCreateStream", "AVIFileSetFormat", "Error writing Image."}));
}

// The window builds by the output's extension: an MP4 holds each frame once for its own hold,
// or, with the Options page's check box, every period as its own frame.
TEST_F(BuildCommandTest, AnMp4IsBuiltWithHoldsAsTimeOrAtAConstantRateWhenTheBoxIsChecked) {
    wnd.AutoPlayChk->SetChecked(false);
    Drop({Bitmap("a.bmp", Red, 16, 16), Bitmap("b.bmp", Green, 16, 16),
          Bitmap("c.bmp", Blue, 16, 16)});
    const std::vector<int32_t> durations = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        SetDuration(i, durations[static_cast<size_t>(i)]);
    }
    for (const bool constant : {false, true}) {
        wnd.ConstantRateChk->setChecked(constant);
        const std::string out = SetOutput(constant ? "constant.mp4" : "holds.mp4");
        Run(&TAVIListWnd::BuildAVIMenu);
        const TDecodedMovie movie = DecodeMovie(out, nullptr);
        ASSERT_EQ(movie.error, "") << out;
        // Durations 1, 3 and 2 add up to 6 periods, so a constant rate needs 6 frames, while holds
        // need one per bitmap.
        ASSERT_EQ(movie.frames.size(), constant ? 6u : 3u) << out;
        // With holds the frames start at 0, 1 and 4; at a constant rate they run from 0 to 5.
        EXPECT_EQ(movie.frames.back().pts, constant ? 5 : 4) << "in periods of 1/8 s";
    }
}

struct RawCase {
    // The extension selects the container and also names the test, so no two cases may share one.
    const char* file;
    const char* codec; // libavcodec's name of the container's default
    // Matched as a substring, so it may be just the start of the full note.
    const char* note;  // what the progress window says
    int levels = 1;    // how far a channel may be off: a level where RGB does not convert exactly
};

void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.file;
}

class RawIntoContainerTest : public BuildCommandTest,
                             public testing::WithParamInterface<RawCase> {};

// F9 into a container that cannot hold frames as they are: the container's default writes them,
// the progress window says so while the build runs, and nothing asks the user.
TEST_P(RawIntoContainerTest, UsesTheContainersDefaultAndSaysSoOnTheProgressWindow) {
    wnd.AutoPlayChk->SetChecked(false);
    Drop({Bitmap("a.bmp", Red, 16, 16), Bitmap("b.bmp", Green, 16, 16),
          Bitmap("c.bmp", Blue, 16, 16)});
    SetDuration(1, 3);
    const std::string out = SetOutput(GetParam().file);
    Run(&TAVIListWnd::BuildAVIMenu);
    // The message is evaluated only when the check fails, so the index is never used on an empty
    // list.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    ASSERT_EQ(watch.Seen.size(), 1u);
    bool noted = false;
    // The note may share a painted text with the frame count, so each text is searched rather than
    // compared.
    for (const std::string& painted : watch.Seen[0].Painted) {
        noted = noted || painted.find(GetParam().note) != std::string::npos;
    }
    EXPECT_TRUE(noted) << testing::PrintToString(watch.Seen[0].Painted);
    // The window keeps its width and grows as tall as the whole note needs.
    EXPECT_FALSE(watch.Seen[0].CutShort) << testing::PrintToString(watch.Seen[0].Painted);
    EXPECT_EQ(watch.Seen[0].SizeAtClose.width(), 266);
    EXPECT_GT(watch.Seen[0].SizeAtClose.height(), 56);
    if (std::string(GetParam().codec).empty()) {
        return; // libavformat cannot read an animated WebP; the builder's tests read it
    }
    const TDecodedMovie movie = DecodeMovie(out, nullptr);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.codec, GetParam().codec);
    ASSERT_EQ(movie.frames.size(), 3u);
    const uint32_t colours[] = {Red, Green, Blue};
    for (size_t i = 0; i < 3; ++i) {
        const TPicture& p = movie.frames[i].picture;
        // Byte offset of the centre pixel, at 3 bytes per pixel with no row padding: for 16 x 16
        // it is (8 * 16 + 8) * 3 = 408.
        const size_t at = (static_cast<size_t>(p.height / 2) * p.width + p.width / 2) * 3;
        for (int c = 0; c < 3; ++c) {
            // Channel 0 is blue, the lowest byte of the colour, and channel 2 is red, so shifting
            // by 8 * c picks the byte that matches the BGR order of the picture.
            EXPECT_NEAR(p.bgr[at + static_cast<size_t>(c)], (colours[i] >> (8 * c)) & 0xff,
                        GetParam().levels)
                << "frame " << i << ", channel " << c;
        }
    }
}

// Rows that give no tolerance use the default of 1; the lossy 4:2:0 ones allow 4.
INSTANTIATE_TEST_SUITE_P(
    Containers, RawIntoContainerTest,
    testing::Values(
        // 4:2:0 at the default quality: a few levels off.
        RawCase{"raw.mp4", "h264",
                "MP4 cannot hold frames without compression: H.264 stores them in 8-bit 4:2:0", 4},
        RawCase{"raw.mov", "h264",
                "QuickTime cannot hold frames without compression: H.264 stores them in 8-bit", 4},
        RawCase{"raw.mkv", "ffv1", "Matroska cannot hold frames without compression: FFV1"},
        RawCase{"raw.webm", "vp9",
                "WebM cannot hold frames without compression: VP9 stores them in 8-bit 4:2:0", 4},
        RawCase{"raw.gif", "gif", "GIF cannot hold frames without compression"},
        RawCase{"raw.webp", "", "WebP cannot hold frames without compression"},
        RawCase{
            "raw.apng", "apng",
            "Animated PNG cannot hold frames without compression: they are stored without loss."}),
    [](const auto& info) {
        std::string name = info.param.file;
        // Keeps what follows the dot, as test names may not contain one: "raw.mp4" becomes "mp4".
        return name.substr(name.find('.') + 1);
    });

} // namespace
