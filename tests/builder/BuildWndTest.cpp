/*
 * Runs the build window through whole builds of small bitmaps in a temporary directory, then
 * checks what its label showed, which messages reached the fake dialogs and what the finished AVI
 * holds. A test fills the shared job with frames, output path and rate, and passes it to the
 * window, whose build call returns only when the build has ended or raised. The build turns the
 * message loop as it goes, so a zero timer set just before the call runs inside the build; the
 * tests that close the window or alter the job midway rest on this. The window deletes itself
 * after closing, through a deferred event that has to be flushed by hand.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avi/Avi.h"
#include "builder/Fbwnd.h"
#include "common/Exceptions.h"
#include "compress/SaveOptions.h"
#include "controls/Mrpanel.h"
#include "framelist/IntList.h"
#include "support/AviCheck.h"
#include "support/Demux.h"
#include "support/FakeDialogs.h"
#include "support/Fixtures.h"

namespace {

// True while the AVI library is started: only then does AVIFileOpen create files.
bool LibraryStarted(const TTempDir& dir) {
    PAVIFILE f = nullptr;
    // A probe that succeeds leaves probe.avi in the test's directory, apart from the files the
    // builds write.
    const HRESULT r = AVIFileOpen(&f, dir.File("probe.avi").c_str(), OF_WRITE | OF_CREATE, nullptr);
    if (f) {
        AVIFileRelease(f);
    }
    return r == AVIERR_OK;
}

// Records the label's text each time it is painted.
class TPaintSpy : public QObject {
public:
    // The label is not owned. Qt drops the filter when either object is destroyed, so a spy local
    // to a test may go before the window does.
    explicit TPaintSpy(QLabel* label) : label_(label) { label->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // An empty label painted before the build's first text (the window's loop may turn
        // first on a loaded machine) says nothing.
        if (e->type() == QEvent::Paint && !(texts.empty() && label_->text().isEmpty())) {
            // The text is taken as the paint event arrives, before the label draws. Every further
            // paint adds an entry, even of an unchanged text, so the tests that compare the whole
            // list also check that no text is painted twice.
            texts.push_back(label_->text().toStdString());
        }
        // False passes the event on; true would keep the label from being painted.
        return false;
    }
    std::vector<std::string> texts;

private:
    QLabel* label_;
};

class BuildWnd : public ::testing::Test {
protected:
    void SetUp() override { wnd = new TBuildWnd(); }
    void TearDown() override {
        // Null when the test has already closed the window and flushed its deletion.
        if (wnd) {
            wnd->close();
        }
        // Closing only posts the deletion, and no event loop runs after the test to deliver it;
        // without this the window would outlive its test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Writes a bitmap and appends its path and duration together, which keeps the job's two lists
    // in step. The seed also names the file, so a seed used twice in one test would overwrite the
    // earlier frame. The bytes returned let a test compare the pixels stored in the AVI.
    std::vector<uint8_t> AddFrame(uint8_t seed, int32_t duration, uint16_t planes = 1) {
        TBmpShape s;
        s.seed = seed;
        s.planes = planes;
        const std::vector<uint8_t> bmp = MakeBmp(s);
        std::string name = std::to_string(seed); // (a "f" + ... temporary trips GCC 12's
        name += ".bmp";                          // -Wrestrict false positive at -O2)
        const std::string path = dir.File(name);
        WriteBytes(path, bmp);
        job.FileNames.push_back(path);
        job.Durations.push_back(duration);
        return bmp;
    }

    TTempDir dir;
    FakeDialogs dialogs;
    TBuildJob job;
    // Turns null by itself when the window is deleted, which is how a test sees that closing freed
    // it.
    QPointer<TBuildWnd> wnd;
};

TEST_F(BuildWnd, IsASmallBorderlessGrayWindowCentredOnTheScreen) {
    wnd->show();
    EXPECT_TRUE(wnd->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(wnd->isWindow());
    EXPECT_FALSE(wnd->isModal());
    EXPECT_EQ(wnd->size(), QSize(266, 56));
    EXPECT_EQ(wnd->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Whole-number halves: on a 1920 x 1080 screen at the origin this gives (827, 512).
    EXPECT_EQ(wnd->pos(), QPoint(screen.x() + (screen.width() - 266) / 2,
                                 screen.y() + (screen.height() - 56) / 2));

    ASSERT_NE(wnd->Panel1, nullptr);
    EXPECT_EQ(wnd->Panel1->geometry(), QRect(0, 0, 266, 56));
    EXPECT_EQ(wnd->Panel1->BevelOuter(), bvLowered);
    EXPECT_EQ(wnd->Panel1->BevelInner(), bvNone);
    EXPECT_EQ(wnd->Panel1->BevelWidth(), 8);
    EXPECT_EQ(wnd->Panel1->BorderWidth(), 4);
    EXPECT_EQ(wnd->Panel1->Color(), QColor(0, 0, 0));
    EXPECT_TRUE(wnd->Panel1->Caption().isEmpty());

    ASSERT_NE(wnd->DLabel, nullptr);
    // The bevel of 8 and the border of 4 leave 12 pixels on each side: 266 - 24 = 242 and 56 - 24
    // = 32.
    EXPECT_EQ(wnd->DLabel->geometry(), QRect(12, 12, 242, 32));
    EXPECT_TRUE(wnd->DLabel->text().isEmpty());
    EXPECT_TRUE(wnd->DLabel->font().bold());
    EXPECT_EQ(wnd->DLabel->font().pixelSize(), 13);
    EXPECT_EQ(wnd->DLabel->palette().color(QPalette::WindowText), QColor(0, 0xFF, 0));
}

TEST_F(BuildWnd, ThePanelShowsItsLoweredBevelAroundBlack) {
    wnd->show();
    const QImage img = wnd->grab().toImage();
    // One point from each zone: the bevel covers the outer 8 pixels, the border the next 4, and
    // the label, still without text, lets the panel's black through.
    EXPECT_EQ(img.pixelColor(1, 1), QColor(0x80, 0x80, 0x80));    // shadow, top left
    EXPECT_EQ(img.pixelColor(264, 54), QColor(0xFF, 0xFF, 0xFF)); // highlight, bottom right
    EXPECT_EQ(img.pixelColor(9, 9), QColor(0, 0, 0));             // the border
    EXPECT_EQ(img.pixelColor(250, 40), QColor(0, 0, 0));          // behind the label
}

TEST_F(BuildWnd, ClosingFreesTheWindowAndTheAviLibraryRunsOnlyForAnAvi) {
    // The AVI writer starts the library for its own file; the window starts none.
    EXPECT_FALSE(LibraryStarted(dir));
    wnd->show();
    AddFrame(1, 1);
    job.OutputFile = dir.File("o.avi");
    job.FPS = 8;
    wnd->BuildAVI(job);
    // Stopped again by the time the build returns, not merely when the window closes.
    EXPECT_FALSE(LibraryStarted(dir));
    EXPECT_TRUE(wnd->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wnd.isNull());
}

TEST_F(BuildWnd, BuildAviRunsTheBuildWithTheWindowAsHost) {
    const std::vector<uint8_t> a = AddFrame(1, 1);
    AddFrame(2, 3, 2); // planes 2: not a valid bitmap
    const std::vector<uint8_t> c = AddFrame(3, 2);
    job.OutputFile = dir.File("out.avi");
    job.FPS = 8;
    wnd->show();
    TPaintSpy spy(wnd->DLabel);
    wnd->BuildAVI(job);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Invalid Windows Bitmap"});
    EXPECT_EQ(wnd->FrameCount(), 3);
    EXPECT_EQ(wnd->Dib(), nullptr);
    EXPECT_EQ(wnd->DLabel->text(), "Working On 3 of 3");
    // Each text was painted during the build's turn of the message loop.
    const std::vector<std::string> want = {"Working On 1 of 3", "Working On 2 of 3",
                                           "Working On 3 of 3"};
    EXPECT_EQ(spy.texts, want);
    // Durations 1, 3 and 2 put the frames at 0, 1 and 4, with a length of 6. The invalid bitmap
    // keeps its place as an empty packet, so the third frame does not move up.
    ExpectAviHolds(job.OutputFile,
                   {{0, PixelBlockOf(a), true}, {1, {}, true}, {4, PixelBlockOf(c), true}}, 6);
}

TEST_F(BuildWnd, DurationsChangedWhileTheBuildRunsDoNotReachIt) {
    const std::vector<uint8_t> a = AddFrame(1, 1);
    const std::vector<uint8_t> b = AddFrame(2, 1);
    const std::vector<uint8_t> c = AddFrame(3, 1);
    job.OutputFile = dir.File("live.avi");
    job.FPS = 8;
    // Runs in the first frame's turn of the message loop: the build has its own copy.
    QTimer::singleShot(0, [&] { job.Durations[0] = 4; });
    wnd->BuildAVI(job);
    // Had the change to 4 reached the build, the frames would lie at 0, 4 and 5 with a length of
    // 6.
    ExpectAviHolds(
        job.OutputFile,
        {{0, PixelBlockOf(a), true}, {1, PixelBlockOf(b), true}, {2, PixelBlockOf(c), true}}, 3);
}

TEST_F(BuildWnd, AnOutputThatCannotBeCreatedShowsTheMessagesOfEachCall) {
    AddFrame(1, 1);
    AddFrame(2, 1);
    // The directory "none" does not exist, so creating the file fails. The build still goes
    // through both frames: one message for the stream, one for the format, then one for each
    // frame's write.
    job.OutputFile = dir.File("none/out.avi");
    job.FPS = 8;
    wnd->BuildAVI(job);
    const std::vector<std::string> want = {"AVIFileCreateStream", "AVIFileSetFormat",
                                           "Error writing Image.", "Error writing Image."};
    EXPECT_EQ(dialogs.Texts(), want);
    for (const FakeDialogs::Shown& s : dialogs.shown) {
        EXPECT_EQ(s.buttons, unsigned{mbOK});
    }
}

TEST_F(BuildWnd, AMissingFrameLeavesBuildAviWithItsErrorAfterCompletingTheFile) {
    const std::vector<uint8_t> a = AddFrame(1, 2);
    const std::vector<uint8_t> b = AddFrame(2, 1);
    job.FileNames.push_back(dir.File("gone.bmp"));
    job.Durations.push_back(1);
    job.OutputFile = dir.File("m.avi");
    job.FPS = 8;
    try {
        wnd->BuildAVI(job);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + dir.File("gone.bmp"));
    }
    // The error reaches the caller as an exception alone; the window shows no message for it.
    EXPECT_TRUE(dialogs.Texts().empty());
    // The first frame lasts 2, so the second lies at 2 and the file is 3 long; the missing frame
    // adds nothing.
    ExpectAviHolds(job.OutputFile, {{0, PixelBlockOf(a), true}, {2, PixelBlockOf(b), true}}, 3);
}

TEST_F(BuildWnd, ClosingDuringABuildStopsItAfterTheCurrentFrame) {
    const std::vector<uint8_t> a = AddFrame(1, 1);
    AddFrame(2, 1);
    AddFrame(3, 1);
    job.OutputFile = dir.File("c.avi");
    job.FPS = 8;
    wnd->show();
    // Starts true so that the test also fails if the timer never fires during the build.
    bool closedDuring = true;
    QTimer::singleShot(0, [&] { closedDuring = wnd->close(); });
    wnd->BuildAVI(job);
    // The close is refused because the build is still using the window, but it is taken as a
    // request to stop.
    EXPECT_FALSE(closedDuring);
    ASSERT_FALSE(wnd.isNull());
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->DLabel->text(), "Working On 1 of 3");
    ExpectAviHolds(job.OutputFile, {{0, PixelBlockOf(a), true}}, 1);
    EXPECT_TRUE(wnd->close()); // once the build is over, closing works
}

TEST_F(BuildWnd, ACompressedBuildOfPaddedFramesShowsTheNoteOnceBesideTheProgress) {
    // Written here rather than through AddFrame, which has no parameter for the size.
    for (uint8_t i = 1; i <= 3; ++i) {
        TBmpShape s;
        s.width = 66; // MS Video 1 takes multiples of 4
        s.height = 38;
        s.seed = i;
        const std::string path = dir.File("p" + std::to_string(i) + ".bmp");
        WriteBytes(path, MakeBmp(s));
        job.FileNames.push_back(path);
        job.Durations.push_back(1);
    }
    // Answers in place of the options dialog: true accepts, and fields not set here keep the
    // values the block came with.
    job.Compression = ([](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS& o) {
        o.fccHandler = mmioFOURCC('M', 'S', 'V', 'C');
        o.dwKeyFrameEvery = 7;
        o.dwFlags = AVICOMPRESSF_VALID;
        return true;
    });
    job.OutputFile = dir.File("padded.avi");
    job.FPS = 8;
    wnd->show();
    TPaintSpy spy(wnd->DLabel);
    wnd->BuildAVICompressed(job);
    EXPECT_TRUE(dialogs.Texts().empty());
    // Each side goes up to the next multiple of 4: 66 = 16 x 4 + 2 becomes 68, and 38 = 9 x 4 + 2
    // becomes 40.
    const std::string note =
        "Frames of 66 x 38 are padded with black to 68 x 40 for Microsoft Video 1.";
    const std::vector<std::string> want = {
        "Working On 1 of 3\n" + note, "Working On 2 of 3\n" + note, "Working On 3 of 3\n" + note};
    // The note is known before the first frame's progress; whether the window paints it alone
    // before that depends on when its message loop runs (a slow sanitizer build does).
    std::vector<std::string> painted = spy.texts;
    // Drops one leading paint of the note alone; a second one would still fail the comparison.
    if (!painted.empty() && painted.front() == note) {
        painted.erase(painted.begin());
    }
    EXPECT_EQ(painted, want);
    const TDemuxed movie = Demux(job.OutputFile);
    EXPECT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, 68);
    EXPECT_EQ(movie.height, 40);
    EXPECT_EQ(movie.packets.size(), 3u);
}

TEST_F(BuildWnd, ClosingDuringACompressedBuildOnWorkersLeavesACompleteFile) {
    for (int i = 0; i < 40; ++i) {
        TBmpShape s;
        s.width = 16;
        s.height = 16;
        // Seeds run from 1 to 40, within a byte, so each picture has a seed of its own.
        s.seed = static_cast<uint8_t>(i + 1);
        const std::string path = dir.File("w" + std::to_string(i) + ".bmp");
        WriteBytes(path, MakeBmp(s));
        job.FileNames.push_back(path);
        job.Durations.push_back(1);
    }
    job.Compression = ([](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS& o) {
        o.fccHandler = mmioFOURCC('H', 'F', 'Y', 'U');
        o.dwFlags = AVICOMPRESSF_VALID;
        return true;
    });
    job.OutputFile = dir.File("p.avi");
    job.FPS = 8;
    job.Jobs = 4;
    wnd->show();
    bool closedDuring = true;
    // Fires in the first frame's turn of the loop, while 39 frames are still to be written.
    QTimer::singleShot(0, [&] { closedDuring = wnd->close(); });
    wnd->BuildAVICompressed(job);
    EXPECT_FALSE(closedDuring);
    ASSERT_FALSE(wnd.isNull());
    EXPECT_EQ(wnd->DLabel->text(), "Working On 1 of 40");
    EXPECT_TRUE(dialogs.Texts().empty());
    // The workers had frames ahead; the file ends with the frame on screen, complete.
    const TDemuxed movie = Demux(job.OutputFile);
    EXPECT_EQ(movie.error, "");
    // Packets made ahead for later frames must be discarded, not written, once the stop is asked
    // for.
    ASSERT_EQ(movie.packets.size(), 1u);
    EXPECT_EQ(movie.packets[0].pts, 0);
    EXPECT_TRUE(wnd->close());
}

} // namespace
