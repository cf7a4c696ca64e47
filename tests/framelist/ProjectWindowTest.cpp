// Projects through the real window: Save Project, Open Project, the title's mark, the question
// about unsaved changes, hostile projects, missing frames and Recent Projects.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "FrameListFixture.h"
#include "app/OutputFile.h"
#include "app/ProjectCommands.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/ListBox.h"
#include "framelist/ConcatScript.h"

namespace {

// Drives the real window through its commands and checks its controls, its title and the project
// files it writes. A test usually fills the list with MakeWork, saves with SaveAs, changes
// something and calls Open. Commands get their file names from dialogs.files and their answers
// from dialogs.answers, so both must be set before the command runs; what was asked is then found
// in dialogs.shown. ReadText returns a file's bytes for checks that must not depend on
// ReadProject.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProjectWindowTest : public FrameListTest {
protected:
    // Three frames dropped, with durations 4, 1 and 9 typed into the box, at 12 frames per
    // second into out.mkv.
    void MakeWork() {
        frames = {MakeBitmap("a.bmp"), MakeBitmap("b.bmp"), MakeBitmap("c.bmp")};
        // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
        // with an empty list.
        ASSERT_TRUE(Drop(frames));
        // Row 1 is left alone and keeps the duration 1 that a dropped frame starts with.
        TypeDuration(0, "4");
        TypeDuration(2, "9");
        wnd.FPSSpin->SetValue(12);
        wnd.FileEdit->setText(QString::fromStdString(PathOf("out.mkv")));
        wnd.ConstantRateChk->setChecked(true);
    }
    void TypeDuration(int row, const char* text) {
        // The row is selected first because the duration box changes the selected entry.
        wnd.Listbox1->SetItemIndex(row);
        wnd.FlipSpin->SetText(text);
    }
    void SaveAs(const std::string& path) {
        dialogs.files = {path};
        Run(&TAVIListWnd::SaveProjectAs1);
    }
    void Open(const std::string& path) {
        dialogs.files = {path};
        Run(&TAVIListWnd::OpenProject1);
    }
    std::string Title() const { return wnd.windowTitle().toStdString(); }

    TNames frames;
};

TEST_F(ProjectWindowTest, SaveClearAndOpenBringBackTheWholeWork) {
    MakeWork();
    // The star marks unsaved changes, and Untitled stands in while the work has no project file.
    EXPECT_EQ(Title(), "Untitled* - Flickwright");
    SaveAs(PathOf("walk")); // the extension is added
    EXPECT_EQ(wnd.ProjectFile, PathOf("walk.flickwright"));
    EXPECT_EQ(Title(), "walk.flickwright - Flickwright");

    // List, rate and output are all changed before the project is opened again, so values found
    // afterwards can only come from the file.
    Run(&TAVIListWnd::ClearfileList);
    wnd.FPSSpin->SetValue(30);
    wnd.FileEdit->setText("/tmp/other.avi");
    EXPECT_EQ(Title(), "walk.flickwright* - Flickwright");

    dialogs.answers = {mrDiscard};
    Open(PathOf("walk.flickwright"));
    // Exactly one question is expected: a second message, for example about the frames, would make
    // the lists differ.
    EXPECT_EQ(dialogs.Texts(), TNames{"Save the changes to walk.flickwright?"});
    EXPECT_EQ(dialogs.shown[0].buttons, unsigned(mbSave | mbDiscard | mbCancel));
    EXPECT_EQ(Names(), frames);
    EXPECT_EQ(Durations(), (TInts{4, 1, 9}));
    EXPECT_EQ(wnd.FPSSpin->Value(), 12);
    EXPECT_EQ(wnd.FileEdit->text().toStdString(), PathOf("out.mkv"));
    EXPECT_EQ(Title(), "walk.flickwright - Flickwright");
    EXPECT_FALSE(wnd.Undo1->Action()->isEnabled()) << "an opened project starts a new history";
}

// The Options page's constant-rate box is part of the work: saved, marked when changed, and
// brought back by Open Project.
TEST_F(ProjectWindowTest, TheConstantRateBoxIsKeptByTheProject) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    // Parsed here as plain JSON, so the key's name and place in the file are checked apart from
    // the project reader.
    const nlohmann::json saved = nlohmann::json::parse(ReadText(PathOf("walk.flickwright")));
    EXPECT_EQ(saved["version"], 1);
    EXPECT_EQ(saved["options"]["ConstantRateChk"], true);
    EXPECT_EQ(Title(), "walk.flickwright - Flickwright");

    wnd.ConstantRateChk->click();
    EXPECT_EQ(Title(), "walk.flickwright* - Flickwright");
    dialogs.answers = {mrDiscard};
    Open(PathOf("walk.flickwright"));
    EXPECT_TRUE(wnd.ConstantRateChk->isChecked());
    EXPECT_EQ(Title(), "walk.flickwright - Flickwright");

    wnd.ConstantRateChk->click();
    // Save Project writes to the file the work already has, so no file name is queued for it.
    Run(&TAVIListWnd::SaveProject1);
    EXPECT_EQ(ReadProject(PathOf("walk.flickwright")).Options.at("ConstantRateChk"), false);
    // Turned on again before opening, since the file holds false: with the box left off, the last
    // check would pass even if opening never touched it.
    wnd.ConstantRateChk->setChecked(true);
    dialogs.answers = {mrDiscard};
    Open(PathOf("walk.flickwright"));
    EXPECT_FALSE(wnd.ConstantRateChk->isChecked());
}

// What this window has no control for (the batch builder's bounce switch, the output size) is
// the project's too: opened and saved again here, the project keeps it as it was.
TEST_F(ProjectWindowTest, SwitchesOfNoItemHereAreSavedBackAsTheyWere) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    TProject withOthers = ReadProject(PathOf("walk.flickwright"));
    // One switch is on and the other off, so a switch saved back as false can be told from one
    // that was dropped; at() throws for a key that is not there.
    withOthers.Options["NewerChk"] = true;
    withOthers.Options["LaterChk"] = false;
    withOthers.Size.Width = 320;
    withOthers.Size.Height = 180;
    // Saved directly and not through the window, which has not seen these switches or the size
    // until it opens the file.
    SaveProject(PathOf("other.flickwright"), withOthers);

    dialogs.answers = {mrDiscard};
    Open(PathOf("other.flickwright"));
    // A change the window does have a control for: the 24 read back shows that the save really
    // wrote the file, so the other values were carried through it.
    wnd.FPSSpin->SetValue(24);
    Run(&TAVIListWnd::SaveProject1);
    const TProject saved = ReadProject(PathOf("other.flickwright"));
    EXPECT_EQ(saved.FrameRate, 24);
    EXPECT_EQ(saved.Options.at("NewerChk"), true);
    EXPECT_EQ(saved.Options.at("LaterChk"), false);
    EXPECT_EQ(saved.Options.at("ConstantRateChk"), true);
    EXPECT_EQ(saved.Size, withOthers.Size);

    // Another project brings its own: none of the first one's stays behind.
    dialogs.answers = {mrDiscard};
    Open(PathOf("walk.flickwright"));
    Run(&TAVIListWnd::SaveProject1);
    const TProject walk = ReadProject(PathOf("walk.flickwright"));
    // Looked up with count, as at() would throw on the absence that is expected here.
    EXPECT_EQ(walk.Options.count("NewerChk"), 0u);
    EXPECT_EQ(walk.Size, TProjectSize{});
}

// A project as the program wrote it before the box existed: it opens with the box off, as its
// movie was built, whatever the box showed; the switches of the window's looks it does not name
// stay as they are.
// The soundtrack has no control here: a save keeps it as it was read, and another project
// brings its own.
TEST_F(ProjectWindowTest, TheSoundtrackIsSavedBackAsItWas) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    TProject withSound = ReadProject(PathOf("walk.flickwright"));
    // Each field differs from its default, so a save that wrote a fresh sound with only the file
    // name would not compare equal.
    withSound.Sound = {PathOf("music.wav"), -3, 0.5, false};
    SaveProject(PathOf("sound.flickwright"), withSound);
    Open(PathOf("sound.flickwright"));
    wnd.FPSSpin->SetValue(24);
    Run(&TAVIListWnd::SaveProject1);
    EXPECT_EQ(ReadProject(PathOf("sound.flickwright")).Sound, withSound.Sound);
    dialogs.answers = {mrDiscard};
    Open(PathOf("walk.flickwright"));
    Run(&TAVIListWnd::SaveProject1);
    EXPECT_FALSE(ReadProject(PathOf("walk.flickwright")).Sound.Asked());
}

TEST_F(ProjectWindowTest, AProjectFromBeforeTheConstantRateBoxOpensWithItOff) {
    const std::string frame = MakeBitmap("a.bmp");
    // Written out by hand so that it stays without the ConstantRateChk key; SaveProject could
    // start to write the key and the test would lose its point.
    const std::string older = WriteFile("older.flickwright", R"({
  "version": 1,
  "frameRate": 12,
  "output": "out.mp4",
  "compression": null,
  "options": {
    "AutoPlayChk": false,
    "ShowFrameNumbers": true,
    "ShowHints": true
  },
  "frames": [
    {
      "file": "a.bmp",
      "duration": 3
    }
  ]
}
)");
    // Both are set so that a wrong result shows: the box is on and must go off, while
    // DrawFileNames is off and must not be switched on.
    wnd.ConstantRateChk->setChecked(true);
    wnd.DrawFileNames = false;
    Open(older);
    // The message after << is built only when the check fails, so shown[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    EXPECT_EQ(Names(), TNames{frame});
    EXPECT_EQ(Durations(), TInts{3});
    EXPECT_FALSE(wnd.ConstantRateChk->isChecked());
    EXPECT_FALSE(wnd.AutoPlayChk->Checked());
    EXPECT_FALSE(wnd.DrawFileNames) << "not named: left as it was";
    EXPECT_EQ(Title(), "older.flickwright - Flickwright") << "opening is no change";
}

TEST_F(ProjectWindowTest, MovedFolderWithItsFramesOpensWhole) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath("moved");
    ASSERT_TRUE(QDir().rename(dir.path(), moved));
    Open((moved + "/walk.flickwright").toStdString());
    // Moved back before the results are checked, so that a failing check does not leave the
    // fixture's folder under another name.
    const bool back = QDir().rename(moved, dir.path());
    ASSERT_TRUE(back);
    // At the time of opening the old folder was gone. Had the frames kept their first absolute
    // paths, they would have been reported as missing.
    EXPECT_TRUE(dialogs.shown.empty()) << "no frame is missing";
    EXPECT_EQ(Names(), (TNames{(moved + "/a.bmp").toStdString(), (moved + "/b.bmp").toStdString(),
                               (moved + "/c.bmp").toStdString()}));
    EXPECT_EQ(Durations(), (TInts{4, 1, 9}));
    EXPECT_EQ(wnd.FileEdit->text(), moved + "/out.mkv");
}

TEST_F(ProjectWindowTest, MissingFramesAreListedOnceAndKeptMarked) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    // The first and third frames go and the second stays, so the message must name two files in
    // list order and leave out the one that is there.
    QFile::remove(QString::fromStdString(frames[0]));
    QFile::remove(QString::fromStdString(frames[2]));
    Run(&TAVIListWnd::ClearfileList);
    dialogs.answers = {mrDiscard};
    Open(PathOf("walk.flickwright"));
    // The first dialog is the question about the cleared list, the second the report: one message
    // for both frames, not one each.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "These frames of " + PathOf("walk.flickwright") +
                                         " are missing; their entries are kept and marked in "
                                         "the list:\n" +
                                         frames[0] + "\n" + frames[2]);
    EXPECT_EQ(Names(), frames);
    EXPECT_EQ(Durations(), (TInts{4, 1, 9}));
    EXPECT_EQ(wnd.MissingFrames, (std::set<std::string>{frames[0], frames[2]}));
}

// An empty text does not mean an empty file here: it selects the file of a hundred megabytes,
// which the test makes itself.
struct HostileCase {
    const char* name;
    std::string text;
    const char* says;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Leaves out the durations, which are optional, so only the number of frames can be refused.
std::string ManyFrames(int count) {
    std::string s = R"({"version": 1, "frames": [)";
    for (int i = 0; i < count; ++i) {
        s += std::string(i ? "," : "") + R"({"file": "f.bmp"})";
    }
    return s + "]}";
}

class HostileProjectWindowTest : public ProjectWindowTest,
                                 public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileProjectWindowTest, GivesItsMessageAndLeavesTheOpenProjectAsItWas) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    const std::string bad = GetParam().text.empty() ? PathOf("big.flickwright")
                                                    : WriteFile("bad.flickwright", GetParam().text);
    if (GetParam().text.empty()) {
        // Starts as a small file and is then stretched with zero bytes, which avoids building the
        // whole text in memory.
        WriteFile("big.flickwright", "{}");
        std::filesystem::resize_file(bad, 100u * 1024 * 1024);
    }
    // Taken just before the failed opening and compared after it: a project must be read
    // completely before anything in the window is replaced.
    const TNames names = Names();
    const TInts durations = Durations();
    const std::string title = Title();
    Open(bad);
    // The work was just saved, so there is no question about changes and the only message is the
    // refusal.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // rfind from position 0 finds only a match at the very start, so the message has to begin with
    // this text.
    EXPECT_EQ(dialogs.shown[0].text.rfind("Cannot open project " + bad + ": ", 0), 0u)
        << dialogs.shown[0].text;
    EXPECT_NE(dialogs.shown[0].text.find(GetParam().says), std::string::npos)
        << dialogs.shown[0].text;
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(Durations(), durations);
    EXPECT_EQ(wnd.FPSSpin->Value(), 12);
    EXPECT_TRUE(wnd.ConstantRateChk->isChecked());
    EXPECT_EQ(wnd.ProjectFile, PathOf("walk.flickwright"));
    EXPECT_EQ(Title(), title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileProjectWindowTest,
    ::testing::Values(
        HostileCase{"Truncated", R"({"version": 1, "frames": [{"file": "a.bmp", "dura)",
                    "not complete, valid JSON"},
        HostileCase{"Version99", R"({"version": 99, "frames": []})", "version 99"},
        HostileCase{"DurationZero", R"({"version": 1, "frames": [{"file": "a", "duration": 0}]})",
                    "the duration of frame 1 must be within 1..1000000, not 0"},
        HostileCase{"StringForNumber", R"({"version": 1, "frameRate": "8", "frames": []})",
                    "the frame rate must be a whole number, not a text"},
        HostileCase{"ConstantRateText",
                    R"({"version": 1, "frames": [], "options": {"ConstantRateChk": "on"}})",
                    "the option \"ConstantRateChk\" must be true or false, not a text"},
        HostileCase{"TwentyThousandFrames", ManyFrames(20000), "20000 frames"},
        HostileCase{"HundredMegabytes", "", "larger than any project"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectWindowTest, CloseWithUnsavedChangesAsks) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    Run(&TAVIListWnd::ClearfileList);
    // After Cancel the list is still changed, so the second close asks again; that makes the two
    // dialogs counted at the end.
    dialogs.answers = {mrCancel};
    EXPECT_FALSE(wnd.close()) << "Cancel keeps the window";
    EXPECT_TRUE(wnd.isVisible());
    dialogs.answers = {mrSave};
    EXPECT_TRUE(wnd.close());
    // The list was cleared after the first save, so 0 frames show that the file was written again
    // by the answer Save.
    EXPECT_EQ(ReadProject(PathOf("walk.flickwright")).Frames.size(), 0u) << "saved before";
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

// File, Exit with unsaved changes asks as the close button does: Cancel keeps the window and
// the program running, Discard ends it.
TEST_F(ProjectWindowTest, ExitWithUnsavedChangesAsks) {
    MakeWork();
    const auto exitCode = [&] {
        // The command is started from inside the event loop, because asking an application to quit
        // has no effect before exec() is running.
        QTimer::singleShot(0, &wnd, [this] { Run(&TAVIListWnd::Exit1); });
        QTimer::singleShot(300, [] { QCoreApplication::exit(7); }); // nothing else ended it
        return QCoreApplication::exec();
    };
    dialogs.answers = {mrCancel};
    EXPECT_EQ(exitCode(), 7);
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(dialogs.Texts(), TNames{"Save the changes to Untitled?"});
    EXPECT_EQ(wnd.Listbox1->Count(), 3);
    dialogs.answers = {mrDiscard};
    // Code 0 means the command itself ended the loop; the fallback timer would have given 7.
    EXPECT_EQ(exitCode(), 0);
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

// Another project in place of the work: the display area shows its first frame, or nothing
// when it has none, never the picture of a frame it does not hold. The frames are coloured; an
// empty list's hint is grey on black, so it is not counted as a picture.
TEST_F(ProjectWindowTest, OpeningAProjectShowsItsFirstFrameOrNothing) {
    const auto shownPixels = [&] {
        const QImage image = wnd.DPanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int lit = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel counts when its channels differ: (200, 0, 0) adds 1, a grey (128, 128,
                // 128) adds nothing.
                lit += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p) ? 1 : 0;
            }
        }
        return lit;
    };
    MakeWork();
    wnd.Listbox1->SetItemIndex(1);
    // The click handler is called by hand after the row is selected, so the preview holds the
    // second frame before another project is opened.
    wnd.Listbox1Click(wnd.Listbox1);
    ASSERT_EQ(wnd.LastPreviewName, frames[1]);
    ASSERT_GT(shownPixels(), 0);

    TProject other;
    // Starts with the third frame, which is neither the one now shown nor the first of the old
    // list, so a picture left over from before cannot pass.
    other.Frames = {{frames[2], 3}, {frames[0], 1}};
    SaveProject(PathOf("other.flickwright"), other);
    dialogs.answers = {mrDiscard};
    Open(PathOf("other.flickwright"));
    EXPECT_EQ(wnd.LastPreviewName, frames[2]);
    EXPECT_TRUE(wnd.PreviewImage.Held());
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 1);
    EXPECT_GT(shownPixels(), 0);

    SaveProject(PathOf("empty.flickwright"), TProject{});
    // No answer is queued: the project just opened has no changes, so opening the next one asks
    // nothing.
    Open(PathOf("empty.flickwright"));
    EXPECT_TRUE(wnd.LastPreviewName.empty());
    // Name, held image and bitmap must all be cleared; any one left behind could bring the old
    // picture back at the next paint.
    EXPECT_FALSE(wnd.PreviewImage.Held());
    EXPECT_TRUE(wnd.PreviewBitmap.Empty());
    EXPECT_EQ(shownPixels(), 0);
}

TEST_F(ProjectWindowTest, SavingUntitledWorkOnCloseAsksForAName) {
    MakeWork();
    dialogs.answers = {mrSave};
    dialogs.files = {""}; // the name is not given: nothing saved, the window stays
    EXPECT_FALSE(wnd.close());
    dialogs.answers = {mrSave};
    dialogs.files = {PathOf("new.flickwright")};
    // The second attempt asks the same question and this time gets a name. Closing goes on only
    // after the save has succeeded.
    EXPECT_TRUE(wnd.close());
    EXPECT_EQ(ReadProject(PathOf("new.flickwright")).Frames.size(), 3u);
}

TEST_F(ProjectWindowTest, RecentProjectsOpensASavedOne) {
    MakeWork();
    SaveAs(PathOf("walk.flickwright"));
    Run(&TAVIListWnd::ClearfileList);
    // Saves the cleared list to the same project, so the project is unchanged when the next name
    // is given. It must not add a second entry for walk, as the count of two below shows.
    Run(&TAVIListWnd::SaveProject1);
    SaveAs(PathOf("other.flickwright"));
    // The entries are brought up to date when the File menu is about to open. The menu is never
    // shown here, so the signal is sent by hand.
    emit wnd.File1->aboutToShow();
    const QList<QAction*> recent = wnd.RecentProjectsMenu->actions();
    ASSERT_EQ(recent.size(), 2);
    // The latest project comes first, and the & makes its number the key that picks it.
    EXPECT_EQ(recent[0]->text().toStdString(), "&1 " + PathOf("other.flickwright"));
    EXPECT_EQ(recent[1]->text().toStdString(), "&2 " + PathOf("walk.flickwright"));
    recent[1]->trigger();
    EXPECT_EQ(wnd.ProjectFile, PathOf("walk.flickwright"));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Names are bytes: a project and an output named in bytes that are not UTF-8 come back from
// Recent Projects as they were, and so does the output box's name in the project.
TEST_F(ProjectWindowTest, RecentProjectsReopensAProjectWhoseNameIsNotUtf8) {
    MakeWork();
    std::string folder = PathOf("x"); // PathOf takes names as text
    // Takes the x off again and leaves the folder with its closing slash, ready for names in raw
    // bytes to be joined on.
    folder.pop_back();
    const std::string output = folder + "out\xfe.mkv";
    // Set through SetOutputText and not setText, since a QString made from UTF-8 would replace the
    // byte FE and lose the name.
    SetOutputText(*wnd.FileEdit, output);
    const std::string bad = folder + "walk\xff.flickwright";
    SaveAs(bad);
    ASSERT_EQ(ReadProject(bad).OutputFile, output);
    // Saving under another name moves the first project to second place in the menu and makes it
    // no longer the open one.
    SaveAs(PathOf("other.flickwright"));
    // Changes the box so that the old name has to come from the file. It also leaves unsaved work,
    // which the queued Discard answers for.
    wnd.FileEdit->setText("elsewhere.avi");
    emit wnd.File1->aboutToShow();
    const QList<QAction*> recent = wnd.RecentProjectsMenu->actions();
    ASSERT_EQ(recent.size(), 2);
    dialogs.answers = {mrDiscard};
    recent[1]->trigger();
    for (const std::string& text : dialogs.Texts()) {
        EXPECT_EQ(text.find("Cannot"), std::string::npos) << text;
    }
    EXPECT_EQ(wnd.ProjectFile, bad);
    EXPECT_EQ(Names(), frames);
    EXPECT_EQ(OutputText(*wnd.FileEdit), output);
    EXPECT_EQ(wnd.Document.OutputFile(), output);
    // The box must give back the very bytes the document holds; a name altered on its way through
    // the box would look like an edit.
    EXPECT_FALSE(wnd.HasUnsavedChanges());
}

TEST_F(ProjectWindowTest, ConcatScriptExportedAndImportedKeepsTheHolds) {
    MakeWork();
    dialogs.files = {PathOf("walk.ffconcat")};
    Run(&TAVIListWnd::ExportConcat1);
    // The script holds seconds, so the rate is needed to get periods back: 4 periods at 12 per
    // second are written as about 0.333 s and must be read as 4 again.
    EXPECT_EQ(ReadConcatScript(PathOf("walk.ffconcat"), 12),
              (std::vector<TProjectFrame>{{frames[0], 4}, {frames[1], 1}, {frames[2], 9}}));
    Run(&TAVIListWnd::ClearfileList);
    ASSERT_TRUE(Drop({frames[1]}));
    dialogs.files = {PathOf("walk.ffconcat")};
    Run(&TAVIListWnd::ImportConcat1);
    EXPECT_TRUE(dialogs.shown.empty());
    // Importing adds to the list after what is there, instead of replacing it as opening a project
    // does; the same file may then appear twice.
    EXPECT_EQ(Names(), (TNames{frames[1], frames[0], frames[1], frames[2]}));
    EXPECT_EQ(Durations(), (TInts{1, 4, 1, 9}));
    EXPECT_EQ(wnd.Undo1->Caption(), "Undo Import Concat Script");
    // The whole import is one step of the history: a single undo takes out the three frames
    // together and leaves the dropped one.
    Run(&TAVIListWnd::Undo1);
    EXPECT_EQ(Names(), (TNames{frames[1]}));
}

} // namespace
