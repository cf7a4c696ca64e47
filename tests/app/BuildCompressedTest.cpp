// F10 through the real window: the compression-options dialog, answered through its seam, comes
// up during the build; the file is written through the chosen compressor and can be played.
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "BuildCommandsFixture.h"
#include "app/ProjectCommands.h"
#include "builder/Fbwnd.h"
#include "compress/AviCompress.h"
#include "compress/CompressOptions.h"
#include "compress/SaveOptions.h"
#include "display/ListBox.h"
#include "player/MediaPlayer.h"
#include "support/Movie.h"

namespace {

using TTexts = std::vector<std::string>;

// Answers the compression-options dialog in code, with the given compressor or a cancel.
class TOptionsAnswer {
public:
    explicit TOptionsAnswer(TAVIListWnd& Window) : wnd_(Window) {
        Window.CompressionDialog = [this](const TSaveOptionsRequest& R, AVICOMPRESSOPTIONS& O) {
            Requests.push_back(R);
            Offered.push_back(O);
            BuildRunning.push_back(wnd_.RunningBuild != nullptr);
            OwnedByProgress.push_back(wnd_.RunningBuild != nullptr &&
                                      R.Owner == static_cast<QWidget*>(wnd_.RunningBuild));
            if (Handler == 0) {
                return false;
            }
            O = AVICOMPRESSOPTIONS{};
            O.fccType = streamtypeVIDEO;
            O.fccHandler = Handler;
            O.dwQuality = 7500;
            O.dwFlags = AVICOMPRESSF_VALID;
            return true;
        };
    }
    ~TOptionsAnswer() { wnd_.CompressionDialog = nullptr; }
    TOptionsAnswer(const TOptionsAnswer&) = delete;
    TOptionsAnswer& operator=(const TOptionsAnswer&) = delete;

    FOURCC Handler = 0;                      // 0: the user cancels
    std::vector<AVICOMPRESSOPTIONS> Offered; // the block each dialog opened on
    std::vector<TSaveOptionsRequest> Requests;
    std::vector<bool> BuildRunning;
    std::vector<bool> OwnedByProgress; // the dialog's owner is the progress window

private:
    TAVIListWnd& wnd_;
};

class BuildCompressedTest : public BuildCommandTest {
protected:
    // Durations of 1, 3 and 2 periods put the frames at positions 0, 1 and 4, the numbers
    // ExpectFrames and the playback test rely on. A test that needs another file name calls
    // SetOutput again and replaces out.
    void SetUp() override {
        Drop({Bitmap("r.bmp", Red, 16, 8), Bitmap("g.bmp", Green, 16, 8),
              Bitmap("b.bmp", Blue, 16, 8)});
        ASSERT_EQ(wnd.Listbox1->Count(), 3);
        SetDuration(0, 1);
        SetDuration(1, 3);
        SetDuration(2, 2);
        out = SetOutput("compressed.avi");
    }
    // Pixels are three bytes each, blue first, in rows without padding; the result is 0xRRGGBB.
    // For 16 x 8 the centre is row 4, column 8, so the byte offset is (4 * 16 + 8) * 3 = 216. The
    // picture must not be empty.
    static uint32_t CentreOf(const TPicture& P) {
        const size_t at = (static_cast<size_t>(P.height / 2) * P.width + P.width / 2) * 3;
        return uint32_t{P.bgr[at + 2]} << 16 | uint32_t{P.bgr[at + 1]} << 8 | P.bgr[at];
    }
    // Compares channel by channel, and a difference equal to the tolerance still passes: 0xFF0000
    // and 0xF70000 differ by 8 in red, so they are near at 8 and not at 7.
    static bool Near(uint32_t A, uint32_t B, int Tolerance) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>((A >> shift) & 0xff) -
                         static_cast<int>((B >> shift) & 0xff)) > Tolerance) {
                return false;
            }
        }
        return true;
    }
    // A failed ASSERT leaves only this helper, not the test that called it. Checking the frame
    // count first keeps the indexing below in range.
    void ExpectFrames(const TDecodedMovie& Movie, int Tolerance) {
        ASSERT_EQ(Movie.error, "");
        ASSERT_EQ(Movie.frames.size(), 3u);
        // Each position is the sum of the durations before it: 0, then 1, then 1 + 3 = 4. The last
        // frame's own duration does not show in these numbers.
        const int64_t positions[] = {0, 1, 4};
        const uint32_t colors[] = {Red, Green, Blue};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Movie.frames[i].pts, positions[i]) << "frame " << i;
            EXPECT_TRUE(Near(CentreOf(Movie.frames[i].picture), colors[i], Tolerance))
                << "frame " << i << ": " << std::hex << CentreOf(Movie.frames[i].picture);
        }
    }

    // Built after the base class, so wnd exists by then. With Handler left at 0, a test that sets
    // nothing gets a cancelled dialog.
    TOptionsAnswer answer{wnd};
    std::string out;
};

struct TCompressorCase {
    const char* Code;
    int Tolerance; // per channel, at the centre of each frame
};

// Found by GoogleTest through the argument's type, so a failure names the compressor instead of
// dumping the struct's bytes.
void PrintTo(const TCompressorCase& c, std::ostream* os) {
    *os << c.Code;
}

class ChosenCompressorTest : public BuildCompressedTest,
                             public testing::WithParamInterface<TCompressorCase> {};

TEST_P(ChosenCompressorTest, WritesThroughItAndLeavesDoneConstruction) {
    const TCompressorCase& c = GetParam();
    answer.Handler = mmioStringToFOURCC(c.Code, 0);
    // Without auto-play the finished file is not opened, which the last check of this test
    // confirms.
    wnd.AutoPlayChk->SetChecked(false);

    Run(&TAVIListWnd::BuildAVICMenu);

    // Must be an ASSERT, as the checks below index the first request.
    ASSERT_EQ(answer.Requests.size(), 1u);
    EXPECT_EQ(answer.BuildRunning, std::vector<bool>{true});
    EXPECT_EQ(answer.OwnedByProgress, std::vector<bool>{true});
    EXPECT_EQ(answer.Requests[0].Width, 16);
    EXPECT_EQ(answer.Requests[0].Height, 8);
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].Painted, (TTexts{"Working On 1 of 3", "Working On 2 of 3",
                                             "Working On 3 of 3", "Loading " + out + " ... "}));
    EXPECT_TRUE(watch.Seen[0].Closed) << "the window closes at once";
    EXPECT_EQ(watch.Seen[0].LabelAtClose, "Done Construction!");
    EXPECT_TRUE(dialogs.shown.empty());
    const TDecodedMovie movie = DecodeMovie(out);
    // The tag read back from the file shows that the chosen compressor wrote it; near colours
    // alone would not tell one compressor from another.
    EXPECT_EQ(movie.codecTag, answer.Handler);
    ExpectFrames(movie, c.Tolerance);
    EXPECT_FALSE(wnd.MediaPlayer1->IsOpen());
}

// FFV1 is lossless, so its colours must match exactly, while MSVC may be off by 8 per channel. The
// code doubles as the test's name, which GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Compressors, ChosenCompressorTest,
                         testing::Values(TCompressorCase{"MSVC", 8}, TCompressorCase{"FFV1", 0}),
                         [](const auto& info) { return std::string(info.param.Code); });

TEST_F(BuildCompressedTest, ACancelledDialogIsReportedAndThePresetsCompress) {
    wnd.AutoPlayChk->SetChecked(false);
    Run(&TAVIListWnd::BuildAVICMenu);
    // Handler is still 0 here, so the dialog was refused. The message is a notice, not the end of
    // the build: the file must still hold all three frames.
    EXPECT_EQ(dialogs.Texts(), TTexts{"Unable to Set Compression Type."});
    EXPECT_EQ(dialogs.ProgressUp, std::vector<bool>{true}) << "the build goes on after it";
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].LabelAtClose, "Done Construction!");
    const TDecodedMovie movie = DecodeMovie(out);
    EXPECT_EQ(movie.codecTag, mmioStringToFOURCC("MSVC", 0));
    ExpectFrames(movie, 8);
}

TEST_F(BuildCompressedTest, TheCompressedFilePlaysInALoop) {
    answer.Handler = mmioStringToFOURCC("MSVC", 0);
    Run(&TAVIListWnd::BuildAVICMenu);
    TMediaPlayer& player = *wnd.MediaPlayer1;
    ASSERT_TRUE(player.IsOpen());
    EXPECT_EQ(player.FileName(), out);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int64_t start = clock.Now();
        EXPECT_TRUE(Near(ShownColor(), Red, 8)) << std::hex << ShownColor();
        At(start + Eighth);
        EXPECT_TRUE(Near(ShownColor(), Green, 8)) << std::hex << ShownColor();
        At(start + 4 * Eighth);
        EXPECT_TRUE(Near(ShownColor(), Blue, 8)) << std::hex << ShownColor();
        At(start + 6 * Eighth); // the last frame keeps its hold of 2
        Deliver();
        EXPECT_TRUE(wnd.MovieOpen && wnd.MoviePlaying);
        EXPECT_TRUE(player.IsPlaying());
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// The project's compressor: the dialog opens on it, and what the user confirms becomes the
// project's, an unsaved change until it is saved.
TEST_F(BuildCompressedTest, TheDialogOpensOnTheProjectsCompressorAndKeepsTheChoice) {
    wnd.AutoPlayChk->SetChecked(false);
    wnd.Document.SetCompression({"MJPG", 8000, 3, 0});
    dialogs.files = {out + ".flickwright"};
    Run(&TAVIListWnd::SaveProjectAs1);
    TOptionsAnswer answer(wnd);
    answer.Handler = mmioFOURCC('H', 'F', 'Y', 'U');
    Run(&TAVIListWnd::BuildAVICMenu);
    ASSERT_EQ(answer.Offered.size(), 1u);
    EXPECT_EQ(answer.Offered[0].fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(answer.Offered[0].dwQuality, 8000u);
    EXPECT_EQ(answer.Offered[0].dwKeyFrameEvery, 3u);
    EXPECT_EQ(wnd.Document.Compression().Compressor, "HFYU");
    EXPECT_EQ(wnd.Document.Compression().Quality, 7500);
    EXPECT_TRUE(wnd.HasUnsavedChanges());
    Run(&TAVIListWnd::SaveProject1);
    EXPECT_EQ(ReadProject(out + ".flickwright").Compression.Compressor, "HFYU");
}

// A compressor the container does not take (one a project kept from an AVI, or one answered
// in code): the dialog is asked for the container's kinds, the container's default compressor
// writes the movie, and the user is told which.
TEST_F(BuildCompressedTest, ACompressorTheContainerDoesNotTakeGivesWayToItsDefault) {
    wnd.AutoPlayChk->SetChecked(false);
    out = SetOutput("walk.mp4");
    wnd.Document.SetCompression({"MSVC", 7000, -1, -1});
    answer.Handler = mmioFOURCC('M', 'S', 'V', 'C');
    Run(&TAVIListWnd::BuildAVICMenu);
    ASSERT_EQ(answer.Requests.size(), 1u);
    EXPECT_EQ(answer.Requests[0].Container, "mp4");
    EXPECT_EQ(answer.Offered[0].fccHandler, mmioFOURCC('M', 'S', 'V', 'C')) << "the project's";
    // The dialog itself would open on the container's default, as it lists only what MP4 takes.
    const TCompressOptionsModel shown(AcceptingCompressors(answer.Requests[0]), answer.Offered[0]);
    ASSERT_GE(shown.Selected(), 0);
    EXPECT_EQ(shown.Compressors()[static_cast<size_t>(shown.Selected())]->Code(), "H264");
    EXPECT_EQ(dialogs.Texts(), TTexts{"Microsoft Video 1 cannot be stored in MP4; H.264 is used."});
    const TDecodedMovie movie = DecodeMovie(out, nullptr);
    EXPECT_EQ(movie.codec, "h264");
    ExpectFrames(movie, 24);
}

// A note about padding in an AVI build: the progress window shows the whole of it (each
// build's texts are checked for that when the test ends) beside the frame count.
TEST_F(BuildCompressedTest, APaddingNoteShowsWholeOnTheProgressWindow) {
    wnd.AutoPlayChk->SetChecked(false);
    // Drops the three frames from SetUp, so the build counts to 2 and holds only the odd-sized
    // pictures.
    Run(&TAVIListWnd::ClearfileList);
    Drop({Bitmap("odd1.bmp", Red, 15, 7), Bitmap("odd2.bmp", Green, 15, 7)});
    answer.Handler = mmioFOURCC('M', 'S', 'V', 'C');
    Run(&TAVIListWnd::BuildAVICMenu);
    ASSERT_EQ(watch.Seen.size(), 1u);
    const std::vector<std::string>& painted = watch.Seen[0].Painted;
    // Searching with rfind from position 0 tests for a prefix, so the rest of the note may vary.
    // The frame count and the note must stand in one painted text, parted by a line break.
    EXPECT_NE(std::find_if(painted.begin(), painted.end(),
                           [](const std::string& text) {
                               return text.rfind("Working On 2 of 2\nFrames of 15 x 7 are padded",
                                                 0) == 0;
                           }),
              painted.end())
        << testing::PrintToString(painted);
    EXPECT_GT(watch.Seen[0].SizeAtClose.height(), 56);
}

} // namespace
