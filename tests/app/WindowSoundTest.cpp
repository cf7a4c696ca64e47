// The window's soundtrack: Add Sound and Remove Sound through the real menu and the dialog
// service, the status line, projects that keep it, and window builds that carry it into the
// movie as the batch builder does.
#include <QCheckBox>
#include <QLabel>
#include <QRect>

#include <string>
#include <vector>

#include "BuildCommandsFixture.h"
#include "app/FileFilter.h"
#include "compress/AviCompress.h"
#include "controls/Mrpanel.h"
#include "framelist/Project.h"
#include "support/Fixtures.h"
#include "support/RunProgram.h"
#include "support/SoundFiles.h"

namespace {

class WindowSoundTest : public BuildCommandTest {
protected:
    // Four frames held 1, 3, 2, 4 at 8 fps (starting at 0, 0.125, 0.5 and 0.75 s) and a
    // click track with a click under each frame's start, one second longer than the frames.
    WindowSoundTest() {
        wnd.AutoPlayChk->SetChecked(false);
        Drop({Bitmap("a.bmp", Red, 16, 16), Bitmap("b.bmp", Green, 16, 16),
              Bitmap("c.bmp", Blue, 16, 16), Bitmap("d.bmp", Red | Blue, 16, 16)});
        const std::vector<int32_t> holds = {1, 3, 2, 4};
        for (int i = 0; i < 4; ++i) {
            SetDuration(i, holds[i]);
        }
        clicks = dir.filePath("clicks.wav").toStdString();
        WriteWav(clicks, ClickTrack(48000, 2, Length + 1, Starts));
    }
    std::string Status() const { return wnd.StatusLine->text().toStdString(); }
    void AddSound(const std::string& File) {
        dialogs.files.push_back(File);
        Run(&TAVIListWnd::AddSound1);
    }
    void SaveAs(const std::string& Project) {
        dialogs.files.push_back(Project);
        ASSERT_TRUE(wnd.SaveProjectAsCommand());
    }
    bool RemoveEnabled() const { return wnd.RemoveSound1->Action()->isEnabled(); }
    static void ExpectClicksUnderFrames(const TDecodedSound& sound, const char* kind) {
        ASSERT_EQ(sound.error, "") << kind;
        EXPECT_EQ(sound.streams, 2) << kind;
        EXPECT_TRUE(sound.video) << kind;
        const std::vector<double> heard = ClickTimes(sound);
        ASSERT_EQ(heard.size(), Starts.size()) << kind;
        for (size_t i = 0; i < Starts.size(); ++i) {
            EXPECT_NEAR(heard[i], Starts[i], 0.001) << kind << " click " << i;
        }
    }

    static inline const std::vector<double> Starts = {0, 0.125, 0.5, 0.75};
    static constexpr double Length = 10.0 / 8;
    std::string clicks;
};

struct TSoundKind {
    const char* file;
    const char* codec;
};

void PrintTo(const TSoundKind& k, std::ostream* os) {
    *os << k.file;
}

class WindowSoundKinds : public WindowSoundTest,
                         public ::testing::WithParamInterface<TSoundKind> {};

TEST_P(WindowSoundKinds, AnAddedSoundIsBuiltUnderItsFrames) {
    EXPECT_FALSE(RemoveEnabled());
    const std::string before = Status();
    AddSound(clicks);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    EXPECT_EQ(dialogs.fileDialogs.back().Filter, SoundFilesFilter);
    EXPECT_EQ(wnd.Sound, (TProjectSound{clicks, 0, 1.0, true}));
    EXPECT_TRUE(RemoveEnabled());
    EXPECT_EQ(Status(), before + "; sound: clicks.wav");

    const std::string out = SetOutput(GetParam().file);
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const TDecodedSound sound = DecodeSound(out);
    EXPECT_EQ(sound.codec, GetParam().codec);
    ExpectClicksUnderFrames(sound, GetParam().file);
    // Cut where the frames end: the sound's last second is left out.
    EXPECT_NEAR(sound.start + sound.duration, Length, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowSoundKinds,
                         ::testing::Values(TSoundKind{"m.mp4", "aac"},
                                           TSoundKind{"m.avi", "pcm_s16le"}),
                         [](const auto& info) { return std::string(info.param.codec); });

// F10 too: a compressed build carries the sound under its frames.
TEST_F(WindowSoundTest, ACompressedBuildKeepsTheSound) {
    wnd.CompressionDialog = [](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS& O) {
        O = AVICOMPRESSOPTIONS{};
        O.fccType = streamtypeVIDEO;
        O.fccHandler = mmioFOURCC('M', 'S', 'V', 'C');
        O.dwQuality = 7500;
        return true;
    };
    AddSound(clicks);
    const std::string out = SetOutput("compressed.avi");
    Run(&TAVIListWnd::BuildAVICMenu);
    wnd.CompressionDialog = nullptr;
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const TDecodedSound sound = DecodeSound(out);
    EXPECT_EQ(sound.codec, "pcm_s16le");
    ExpectClicksUnderFrames(sound, "compressed");
}

// A project's sound switched off is kept and shown as off, and left out of the movie.
TEST_F(WindowSoundTest, ASoundSwitchedOffIsKeptButNotBuilt) {
    const std::string project = dir.filePath("off.flickwright").toStdString();
    SaveAs(project);
    TProject p = ReadProject(project);
    p.Sound = {clicks, 0, 1.0, false};
    SaveProject(project, p);
    wnd.OpenProjectFile(project);
    EXPECT_NE(Status().find("; sound: clicks.wav (off)"), std::string::npos) << Status();
    const std::string out = SetOutput("off.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    EXPECT_NE(DecodeSound(out).error, "") << "no sound stream";
    SaveAs(project);
    EXPECT_EQ(ReadProject(project).Sound, p.Sound);
}

// A file that is no sound, and one that is not there: each named with its reason, and the
// sound already chosen stays.
TEST_F(WindowSoundTest, AnUnreadableSoundIsNamedAndChangesNothing) {
    AddSound(clicks);
    const std::string status = Status();
    const std::string notSound = dir.filePath("notes.wav").toStdString();
    WriteBytes(notSound, {'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'});
    for (const std::string& bad : {notSound, dir.filePath("gone.wav").toStdString()}) {
        dialogs.shown.clear();
        AddSound(bad);
        ASSERT_EQ(dialogs.shown.size(), 1u) << bad;
        const std::string& text = dialogs.shown[0].text;
        EXPECT_EQ(text.rfind("Cannot read sound " + bad + ": ", 0), 0u) << text;
        EXPECT_GT(text.size(), ("Cannot read sound " + bad + ": ").size()) << "a reason";
        EXPECT_EQ(wnd.Sound.File, clicks);
        EXPECT_EQ(Status(), status);
        EXPECT_TRUE(RemoveEnabled());
    }
    // Cancelling the dialog changes nothing either.
    dialogs.shown.clear();
    AddSound("");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(wnd.Sound.File, clicks);
}

TEST_F(WindowSoundTest, RemoveSoundLeavesTheMovieSilent) {
    const std::string before = Status();
    AddSound(clicks);
    Run(&TAVIListWnd::RemoveSound1);
    EXPECT_FALSE(wnd.Sound.Asked());
    EXPECT_FALSE(RemoveEnabled());
    EXPECT_EQ(Status(), before);
    const std::string out = SetOutput("silent.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const TDecodedSound sound = DecodeSound(out);
    EXPECT_NE(sound.error, "") << "no sound stream";
}

// A change of sound is a change of the saved project, as a change of its size is.
TEST_F(WindowSoundTest, ASavedProjectKeepsItsSoundAndBuildsItAsTheBatchBuilderDoes) {
    const std::string project = dir.filePath("p.flickwright").toStdString();
    SaveAs(project);
    EXPECT_FALSE(wnd.HasUnsavedChanges());
    AddSound(clicks);
    EXPECT_TRUE(wnd.HasUnsavedChanges());
    SaveAs(project);
    EXPECT_EQ(ReadProject(project).Sound, (TProjectSound{clicks, 0, 1.0, true}));
    Run(&TAVIListWnd::RemoveSound1);
    EXPECT_TRUE(wnd.HasUnsavedChanges());

    wnd.OpenProjectFile(project);
    EXPECT_EQ(wnd.Sound.File, clicks);
    EXPECT_TRUE(RemoveEnabled());
    EXPECT_NE(Status().find("; sound: clicks.wav"), std::string::npos) << Status();
    EXPECT_FALSE(wnd.HasUnsavedChanges());

    const std::string out = SetOutput("window.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const TDecodedSound window = DecodeSound(out);
    ExpectClicksUnderFrames(window, "window");

    const std::string batchOut = dir.filePath("batch.avi").toStdString();
    const TRun r = RunProgram(FW_CLI_BINARY, {"-q", "-o", batchOut, project});
    ASSERT_EQ(r.status, 0) << r.err;
    const TDecodedSound batch = DecodeSound(batchOut);
    EXPECT_EQ(window.sound.samples, batch.sound.samples);
    EXPECT_EQ(window.start, batch.start);
}

// A project that holds the last frame to the sound's end is built so from the window too, the
// sound's offset and gain as the project gives them.
TEST_F(WindowSoundTest, AProjectsHoldToSoundAndOffsetReachTheWindowsBuild) {
    TProject p = ReadProject([this] {
        const std::string first = dir.filePath("first.flickwright").toStdString();
        SaveAs(first);
        return first;
    }());
    p.Sound = {clicks, 2, 1.0, true};
    p.Options[HoldToSoundOption] = true;
    const std::string project = dir.filePath("held.flickwright").toStdString();
    SaveProject(project, p);
    wnd.OpenProjectFile(project);
    EXPECT_TRUE(wnd.HoldToSoundChk->isChecked());

    const std::string out = SetOutput("held.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const TDecodedSound sound = DecodeSound(out);
    ASSERT_EQ(sound.error, "");
    // Two periods later, and the movie lasts to the sound's end (its 2.25 s after the offset).
    const std::vector<double> heard = ClickTimes(sound);
    ASSERT_EQ(heard.size(), Starts.size());
    for (size_t i = 0; i < Starts.size(); ++i) {
        EXPECT_NEAR(heard[i], Starts[i] + 0.25, 0.001) << i;
    }
    EXPECT_NEAR(sound.start + sound.duration, 0.25 + Length + 1, 0.001);
}

// The box on the Options page: off at first, held to the sound's end when ticked, kept in the
// project; a project without the switch cuts the sound.
TEST_F(WindowSoundTest, TheHoldBoxHoldsTheLastFrameToTheSoundsEnd) {
    EXPECT_FALSE(wnd.HoldToSoundChk->isChecked());
    EXPECT_EQ(wnd.HoldToSoundChk->text(), "Hold last frame to sound's end");
    // On the page at the window's first size, its caption whole, clear of the other boxes.
    wnd.show();
    const QRect box = wnd.HoldToSoundChk->geometry();
    EXPECT_TRUE(wnd.OptionsPanel->rect().contains(box))
        << box.right() << " " << wnd.OptionsPanel->width();
    EXPECT_GE(box.width(), wnd.HoldToSoundChk->sizeHint().width());
    for (const QWidget* other : wnd.OptionsPanel->findChildren<QWidget*>()) {
        if (other != wnd.HoldToSoundChk && other->parent() == wnd.OptionsPanel &&
            !other->isHidden()) {
            EXPECT_FALSE(other->geometry().intersects(box)) << other->objectName().toStdString();
        }
    }
    AddSound(clicks);
    wnd.HoldToSoundChk->setChecked(true);
    const std::string out = SetOutput("held.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const TDecodedSound held = DecodeSound(out);
    ASSERT_EQ(held.error, "");
    EXPECT_NEAR(held.start + held.duration, Length + 1, 0.001);

    const std::string project = dir.filePath("p.flickwright").toStdString();
    SaveAs(project);
    TProject p = ReadProject(project);
    EXPECT_TRUE(p.Options.at(HoldToSoundOption));
    p.Options.erase(HoldToSoundOption);
    SaveProject(project, p);
    wnd.OpenProjectFile(project);
    EXPECT_FALSE(wnd.HoldToSoundChk->isChecked());
}

} // namespace
