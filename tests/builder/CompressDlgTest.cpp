/*
 * Drives the video compression dialog in three settings: built directly, behind AVISaveOptions,
 * and inside the progress window's compressed build. In the first, tests set the controls and read
 * the result from the dialog's model. In the other two the call blocks in a modal loop, so
 * WhenShown must be started beforehand; its timer finds the open dialog and presses a button for
 * the user. The outcome is then read from the options block or from the finished movie.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/CompressDlg.h"
#include "builder/Fbwnd.h"
#include "support/FakeDialogs.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"

#include "builder/BuildHost.h"

namespace {

constexpr FOURCC MSVC = mmioFOURCC('M', 'S', 'V', 'C');
constexpr FOURCC MJPG = mmioFOURCC('M', 'J', 'P', 'G');

std::vector<const TCompressor*> ListFor(int width, int height) {
    return AcceptingCompressors(width, height);
}

// The result serves as a row of the combo box too, since the box lists the model's compressors in
// the same order. It is -1 when the handler is not in the list.
int IndexOf(const TCompressDlg& dlg, FOURCC handler) {
    const auto& list = dlg.Model().Compressors();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Handler == handler) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Runs act on the modal dialog once it is up (the event loop of exec() runs the timer). The
// caller keeps the timer until the dialog has gone; it gives up after ten seconds.
std::unique_ptr<QTimer> WhenShown(std::function<void(TCompressDlg&)> act) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    // The lambda needs a plain pointer because the unique_ptr itself is handed to the caller.
    // Destroying the timer also ends the connection, so the lambda cannot run after that.
    QTimer* t = timer.get();
    // The count of 2000 tries at 5 ms each gives the ten seconds. The lambda is mutable because it
    // counts down its own copy.
    QObject::connect(t, &QTimer::timeout, [t, act, left = 2000]() mutable {
        if (auto* dlg = qobject_cast<TCompressDlg*>(QApplication::activeModalWidget())) {
            // Stopping comes first, so that act runs once even if it spins the event loop itself.
            t->stop();
            act(*dlg);
        } else if (--left <= 0) {
            t->stop();
        }
    });
    timer->start();
    return timer;
}

// Clicking the real button takes the same path as a user's click, including whatever the dialog
// has connected to it.
void Press(TCompressDlg& dlg, QDialogButtonBox::StandardButton which) {
    dlg.Buttons->button(which)->click();
}

// The quality's caption shows its access letter, not an ampersand, and Alt+Q reaches the bar.
TEST(CompressDlg, QualityCaptionHasItsAccessLetter) {
    TCompressDlg dlg(nullptr, ListFor(64, 48), Presets());
    auto* caption = dlg.findChild<QLabel*>("QualityCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Compression &Quality:");
    // The ampersand in a label's text marks the access letter, and Qt passes the shortcut on to
    // the label's buddy. Without a buddy Alt+Q would move no focus.
    EXPECT_EQ(caption->buddy(), dlg.QualityBar);
    // The presets open on MS Video 1, where the quality bar is disabled, and a disabled widget
    // cannot take the focus. Motion JPEG enables it.
    dlg.CompressorBox->setCurrentIndex(IndexOf(dlg, MJPG));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    // Key shortcuts and focus work in the active window, so the key is sent after the window
    // system has made this one active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(dlg.QualityBar->hasFocus());
}

TEST(CompressDlg, OpensOnThePresetsWithTheControlsMsVideo1Has) {
    TCompressDlg dlg(nullptr, ListFor(64, 48), Presets());
    EXPECT_EQ(dlg.windowTitle(), "Video Compression");
    ASSERT_EQ(dlg.CompressorBox->count(), static_cast<int>(dlg.Model().Compressors().size()));
    EXPECT_EQ(dlg.CompressorBox->itemText(0), "Full Frames (Uncompressed)");
    EXPECT_EQ(dlg.CompressorBox->currentIndex(), IndexOf(dlg, MSVC));
    EXPECT_EQ(dlg.CompressorBox->currentText(), "Microsoft Video 1");
    // The bar shows hundredths of dwQuality: the preset 6500 appears as 65.
    EXPECT_EQ(dlg.QualityBar->value(), 65);
    EXPECT_FALSE(dlg.QualityBar->isEnabled()) << "MS Video 1 has no quality setting here";
    EXPECT_TRUE(dlg.KeyFrameChk->isEnabled());
    EXPECT_TRUE(dlg.KeyFrameChk->isChecked());
    EXPECT_EQ(dlg.KeyFrameEdit->value(), 7);
    EXPECT_TRUE(dlg.KeyFrameEdit->isEnabled());
    EXPECT_FALSE(dlg.DataRateChk->isEnabled());
    EXPECT_FALSE(dlg.DataRateEdit->isEnabled());
}

TEST(CompressDlg, ChoosingACompressorEnablesItsControlsAndOkStoresTheChoice) {
    TCompressDlg dlg(nullptr, ListFor(64, 48), Presets());
    const int mjpg = IndexOf(dlg, MJPG);
    if (mjpg < 0) {
        GTEST_SKIP() << "no Motion JPEG encoder";
    }
    dlg.show();
    dlg.CompressorBox->setCurrentIndex(mjpg);
    EXPECT_TRUE(dlg.QualityBar->isEnabled());
    EXPECT_FALSE(dlg.KeyFrameChk->isEnabled()) << "every Motion JPEG frame is a key frame";
    EXPECT_TRUE(dlg.DataRateChk->isEnabled());
    EXPECT_FALSE(dlg.DataRateEdit->isEnabled()) << "until its box is ticked";
    dlg.QualityBar->setValue(90);
    // The box is clicked, not set, so it changes the way it does for a user; the rate field behind
    // it becomes usable as a result.
    dlg.DataRateChk->click();
    EXPECT_TRUE(dlg.DataRateEdit->isEnabled());
    dlg.DataRateEdit->setValue(120);
    Press(dlg, QDialogButtonBox::Ok);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    AVICOMPRESSOPTIONS o = Presets();
    dlg.Model().Store(o);
    EXPECT_EQ(o.fccHandler, MJPG);
    // The values are scaled back on storing: 90 on the bar becomes 9000, and 120 in the rate field
    // becomes 120 x 1024 = 122880 bytes per second.
    EXPECT_EQ(o.dwQuality, 9000u);
    EXPECT_EQ(o.dwBytesPerSecond, 120u * 1024);
    // The key frame controls are disabled for Motion JPEG but keep their state, so the interval of
    // 7 and its flag are stored all the same.
    EXPECT_EQ(o.dwKeyFrameEvery, 7u);
    EXPECT_EQ(o.dwFlags, AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE);
}

TEST(CompressDlg, UntickingKeyFramesGreysTheirInterval) {
    TCompressDlg dlg(nullptr, ListFor(64, 48), Presets());
    dlg.KeyFrameChk->click();
    EXPECT_FALSE(dlg.KeyFrameEdit->isEnabled());
    AVICOMPRESSOPTIONS o;
    // No button was pressed: the model follows the controls as they change. An interval of 0
    // stands for the unticked box.
    dlg.Model().Store(o);
    EXPECT_EQ(o.dwKeyFrameEvery, 0u);
}

TEST(CompressDlg, ListsOnlyWhatTakesTheFrameSize) {
    // MS Video 1 pads 66 x 50 to 68 x 52, but no multiple of 4 from 32767 on fits an AVI.
    EXPECT_NE(IndexOf(TCompressDlg(nullptr, ListFor(66, 50), Presets()), MSVC), -1);
    TCompressDlg dlg(nullptr, ListFor(32767, 4), Presets());
    EXPECT_EQ(IndexOf(dlg, MSVC), -1);
    // When the preset's compressor is not in the list, the dialog falls back to the first row,
    // which is the uncompressed one.
    EXPECT_EQ(dlg.CompressorBox->currentIndex(), 0) << "MS Video 1 is not there to open on";
    EXPECT_EQ(dlg.CompressorBox->currentText(), "Full Frames (Uncompressed)");
}

// The real dialog behind AVISaveOptions, answered by pressing its buttons.
class SaveOptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        AVIFileInit();
        ASSERT_EQ(AVIFileOpen(&file, dir.File("d.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
                  AVIERR_OK);
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 8;
        // The dialog is given the compressors that accept the stream's frame, so the stream needs
        // a size, though no frame is written to it.
        info.rcFrame = {0, 0, 64, 48};
        ASSERT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
    }
    void TearDown() override {
        // The stream goes before the file that holds it, and both before the library is shut down.
        AVIStreamRelease(stream);
        AVIFileRelease(file);
        AVIFileExit();
    }
    // Passes a single stream with a single options block. The result is nonzero after OK and 0
    // after Cancel.
    int Ask(AVICOMPRESSOPTIONS& o, QWidget* owner) {
        LPAVICOMPRESSOPTIONS blocks[1] = {&o};
        return AVISaveOptions(ShowCompressDlg, owner, 0, 1, &stream, blocks);
    }

    TTempDir dir;
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
};

TEST_F(SaveOptionsDialog, OkGivesTheChoiceAndTheOwnerHoldsTheDialog) {
    QWidget owner;
    QWidget* parent = nullptr;
    int chosen = -1;
    // Must stand before Ask, which does not return until the dialog closes. It is declared after
    // the variables its lambda refers to, so it is destroyed before them.
    const auto poll = WhenShown([&](TCompressDlg& dlg) {
        parent = dlg.parentWidget();
        chosen = IndexOf(dlg, HandlerDIB);
        dlg.CompressorBox->setCurrentIndex(chosen);
        Press(dlg, QDialogButtonBox::Ok);
    });
    AVICOMPRESSOPTIONS o = Presets();
    EXPECT_NE(Ask(o, &owner), 0);
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(o.fccHandler, HandlerDIB);
}

TEST_F(SaveOptionsDialog, CancelLeavesTheBlockAlone) {
    const auto poll = WhenShown([&](TCompressDlg& dlg) {
        dlg.CompressorBox->setCurrentIndex(0);
        dlg.KeyFrameEdit->setValue(99);
        Press(dlg, QDialogButtonBox::Cancel);
    });
    AVICOMPRESSOPTIONS o = Presets();
    EXPECT_EQ(Ask(o, nullptr), 0);
    // The row and the interval were changed in the dialog before Cancel; all three fields still
    // hold the presets, so the block is written on OK alone.
    EXPECT_EQ(o.fccHandler, MSVC);
    EXPECT_EQ(o.dwKeyFrameEvery, 7u);
    EXPECT_EQ(o.dwFlags, AVICOMPRESSF_VALID);
}

// The progress window's compressed build, with the real dialog owned by the window.
class BuildWndCompressed : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(MakePicture(64, 48, i));
            const std::string path = dir.File(std::string("f") + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(pictures.back()));
            names.push_back(path);
        }
    }
    void TearDown() override { ExpectEveryMovieDecodes(dir.Path()); }
    // Runs one whole build in a window of its own. The window has no parent, and BuildWnd must
    // point to it before the build starts.
    void Build() {
        TBuildWnd* wnd = new TBuildWnd(nullptr);
        BuildWnd = wnd;
        window = wnd;
        wnd->show();
        TBuildJob job;
        job.OutputFile = dir.File("out.avi");
        job.FPS = 5;
        job.FileNames = names;
        job.Compression = ShowCompressDlg; // the program's own dialog
        wnd->BuildAVICompressed(job);
        wnd->close();
        QApplication::processEvents();
    }

    TTempDir dir;
    FakeDialogs dialogs;
    std::vector<std::string> names;
    std::vector<TPicture> pictures;
    // Turns null by itself when the window is destroyed, which lets a test check that closing it
    // also deleted it.
    QPointer<TBuildWnd> window;
};

TEST_F(BuildWndCompressed, ShowsTheDialogOwnedByTheProgressWindowAndCompressesWithTheChoice) {
    QWidget* parent = nullptr;
    QWidget* progress = nullptr;
    // HuffYUV is lossless, so the decoded picture can be compared byte for byte.
    const TCompressor* hfyu = FindCompressor(mmioFOURCC('H', 'F', 'Y', 'U'));
    if (hfyu == nullptr) {
        GTEST_SKIP() << "no HuffYUV encoder";
    }
    const auto poll = WhenShown([&](TCompressDlg& dlg) {
        parent = dlg.parentWidget();
        // BuildWnd is read while the dialog is open. After Build the window has gone, so both
        // pointers are only compared, not followed.
        progress = BuildWnd;
        dlg.CompressorBox->setCurrentIndex(IndexOf(dlg, hfyu->Handler));
        Press(dlg, QDialogButtonBox::Ok);
    });
    Build();
    EXPECT_NE(parent, nullptr);
    EXPECT_EQ(parent, progress);
    EXPECT_TRUE(dialogs.Texts().empty());
    const TDecodedMovie movie = DecodeMovie(dir.File("out.avi"));
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.codec, "huffyuv");
    ASSERT_EQ(movie.frames.size(), 3u);
    EXPECT_EQ(movie.frames[2].picture.bgr, pictures[2].bgr);
    EXPECT_TRUE(window.isNull()) << "the window closed and went";
}

TEST_F(BuildWndCompressed, CancelShowsItsMessageAndBuildsWithThePresets) {
    const auto poll = WhenShown([&](TCompressDlg& dlg) { Press(dlg, QDialogButtonBox::Cancel); });
    Build();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Unable to Set Compression Type."});
    const TRiffWalker w(dir.File("out.avi"));
    ASSERT_TRUE(w.Ok()) << w.errors;
    // Index 1 of the stream header is fccHandler. Cancel does not end the build; it goes on with
    // the preset compressor.
    EXPECT_EQ(w.StreamHeader()[1], MSVC);
    const TDecodedMovie movie = DecodeMovie(dir.File("out.avi"));
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.codec, "msvideo1");
    EXPECT_EQ(movie.frames.size(), 3u);
}

} // namespace
