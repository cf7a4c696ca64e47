// The shape of the window's movie: Sort Naturally, folders dropped or added, the size box and
// the play order, through the real window and its builds.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <algorithm>
#include <string>
#include <vector>

#include "BuildCommandsFixture.h"
#include "app/FileFilter.h"
#include "builder/Fbwnd.h"
#include "display/ListBox.h"
#include "framelist/NameOrder.h"
#include "framelist/Project.h"
#include "support/AviCheck.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

namespace {

using TNames = std::vector<std::string>;

class MovieShapeTest : public BuildCommandTest {
protected:
    std::string Path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Status() const { return wnd.StatusLine->text().toStdString(); }

    // A folder of 20 images named shot_1 ... shot_20, 3 files that are no image, and a
    // sub-folder holding an image of its own.
    std::string ShotsFolder() {
        QDir(dir.path()).mkpath("shots/deeper");
        for (int i = 1; i <= 20; ++i) {
            Bitmap("shots/shot_" + std::to_string(i) + ".bmp", Red);
        }
        for (const char* other : {"a.txt", "b.csv", "notes"}) {
            WriteBytes(Path(std::string("shots/") + other),
                       {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'});
        }
        Bitmap("shots/deeper/inner.bmp", Green);
        return Path("shots");
    }
    static TNames Shots(const std::string& folder) {
        TNames names;
        for (int i = 1; i <= 20; ++i) {
            names.push_back(folder + "/shot_" + std::to_string(i) + ".bmp");
        }
        return names;
    }
    std::string ShotsNote(const std::string& folder) const {
        return folder +
               " holds 3 files that are not images, left out: a.txt, b.csv, notes. It holds 1 "
               "sub-folder, not entered.";
    }
    static bool EndsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
};

// IMG_1 ... IMG_200 without IMG_42, in the order a shell's glob gives them.
TEST_F(MovieShapeTest, SortNaturallyPutsNumbersInOrderAndNamesTheMissingOne) {
    TNames numeric;
    for (int i = 1; i <= 200; ++i) {
        if (i != 42) {
            numeric.push_back("IMG_" + std::to_string(i) + ".jpg");
        }
    }
    TNames shell = numeric;
    std::sort(shell.begin(), shell.end(), NameLess);
    ASSERT_NE(shell, numeric);
    wnd.Document.Append(shell, "Drop");
    SetDuration(0, 5); // durations stay by position, as Sort List leaves them
    QCoreApplication::processEvents();
    const std::string before = Status();

    Run(&TAVIListWnd::SortNaturally1);
    EXPECT_EQ(wnd.Document.Names(), numeric);
    EXPECT_EQ(wnd.Document.Duration(0), 5);
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), -1);
    QCoreApplication::processEvents(); // the line is drawn again once the edit's steps are done
    EXPECT_EQ(Status(), before + ". The frames are the numbered series IMG_1.jpg to IMG_200.jpg "
                                 "with 1 number missing: 42.");
    EXPECT_EQ(wnd.Undo1->Caption(), "Undo Sort Naturally");

    Run(&TAVIListWnd::Undo1);
    QCoreApplication::processEvents();
    EXPECT_EQ(wnd.Document.Names(), shell);
    EXPECT_EQ(Status(), before) << "the note was about the sorted list";
}

TEST_F(MovieShapeTest, SortNaturallyOfNamesWithoutGapsSaysNothingMore) {
    wnd.Document.Append({"b10.png", "b9.png", "a.png"}, "Drop");
    QCoreApplication::processEvents();
    const std::string before = Status();
    Run(&TAVIListWnd::SortNaturally1);
    EXPECT_EQ(wnd.Document.Names(), (TNames{"a.png", "b9.png", "b10.png"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), before);
}

// The folder's images in natural order, its other files named in one note, the sub-folder
// left alone; the whole drop is one step.
TEST_F(MovieShapeTest, ADroppedFolderAddsItsImagesAndNamesTheRest) {
    const std::string folder = ShotsFolder();
    Drop({folder});
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    EXPECT_EQ(wnd.Document.Names(), Shots(folder));
    ASSERT_EQ(wnd.Document.Durations().Count(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(wnd.Document.Duration(i), 1) << i;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(EndsWith(Status(), ". " + ShotsNote(folder))) << Status();

    Run(&TAVIListWnd::Undo1);
    EXPECT_EQ(wnd.Document.Count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Status().find("holds"), std::string::npos) << Status();
}

TEST_F(MovieShapeTest, AFolderWithoutImagesSaysSo) {
    QDir(dir.path()).mkpath("empty/inner");
    const std::string folder = Path("empty");
    Drop({folder});
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    EXPECT_EQ(wnd.Document.Count(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        EndsWith(Status(), ". " + folder + " holds no images. It holds 1 sub-folder, not entered."))
        << Status();
}

TEST_F(MovieShapeTest, AddImagesTakesAFolderOrSeveralFiles) {
    const std::string folder = ShotsFolder();
    dialogs.files = {folder};
    Run(&TAVIListWnd::AddImages1);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].Filter, ImageFilesFilter);
    EXPECT_EQ(wnd.Document.Names(), Shots(folder));
    QCoreApplication::processEvents();
    EXPECT_TRUE(EndsWith(Status(), ". " + ShotsNote(folder))) << Status();

    // Several files; one that is no image is passed over as a drop passes it over.
    const std::string a = Bitmap("a.bmp", Blue);
    dialogs.files = {a + "\n" + folder + "/notes\n" + a + "\n"};
    Run(&TAVIListWnd::AddImages1);
    EXPECT_EQ(wnd.Document.Count(), 22);
    EXPECT_EQ(wnd.Document.Name(21), a);
    EXPECT_EQ(wnd.Undo1->Caption(), "Undo Add Images");
    Run(&TAVIListWnd::Undo1);
    EXPECT_EQ(wnd.Document.Count(), 20) << "one step";

    dialogs.files = {""}; // cancelled
    Run(&TAVIListWnd::AddImages1);
    EXPECT_EQ(wnd.Document.Count(), 20);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MovieShapeTest, TheSizeBoxStartsAtTheFirstFramesSizeAndOffersTheCommonOnes) {
    QStringList captions;
    for (int i = 0; i < wnd.SizeBox->count(); ++i) {
        captions << wnd.SizeBox->itemText(i);
    }
    EXPECT_EQ(captions, QStringList({"Same as first frame", "3840 x 2160", "1920 x 1080",
                                     "1280 x 720", "640 x 480", "480 wide (GIF)"}));
    EXPECT_EQ(wnd.SizeBox->currentIndex(), 0);
    EXPECT_FALSE(wnd.FitBox->isEnabled());
    EXPECT_FALSE(wnd.BounceChk->isChecked());
    EXPECT_FALSE(wnd.ReverseChk->isChecked());
    EXPECT_EQ(wnd.CurrentProject().Size, TProjectSize{});
}

// The size, its fit and the play order are saved, and a project's own size shows in the box.
TEST_F(MovieShapeTest, SizeFitAndOrderGoThroughAProject) {
    Drop({Bitmap("a.bmp", Red)});
    wnd.SizeBox->setCurrentIndex(wnd.SizeBox->findText("1280 x 720"));
    EXPECT_TRUE(wnd.FitBox->isEnabled());
    wnd.FitBox->setCurrentIndex(1);
    wnd.BounceChk->setChecked(true);
    wnd.ReverseChk->setChecked(true);
    const std::string file = Path("shape.flickwright");
    dialogs.files = {file};
    Run(&TAVIListWnd::SaveProjectAs1);
    const TProject saved = ReadProject(file);
    EXPECT_EQ(saved.Size, (TProjectSize{1280, 720, "cover"}));
    EXPECT_EQ(saved.Options.at("BounceChk"), true);
    EXPECT_EQ(saved.Options.at("ReverseChk"), true);

    // Another size, then the project again: the box shows its size.
    TProject other = saved;
    other.Size = {800, 600, "stretch"};
    other.Options["BounceChk"] = false;
    other.Options.erase("ReverseChk"); // written before the box: played as it stands
    SaveProject(Path("other.flickwright"), other);
    wnd.OpenProjectFile(Path("other.flickwright"));
    EXPECT_EQ(wnd.SizeBox->currentText(), "800 x 600");
    EXPECT_EQ(wnd.FitBox->currentIndex(), 2);
    EXPECT_FALSE(wnd.BounceChk->isChecked());
    EXPECT_FALSE(wnd.ReverseChk->isChecked());
    EXPECT_FALSE(wnd.HasUnsavedChanges());
    wnd.SizeBox->setCurrentIndex(0);
    EXPECT_TRUE(wnd.HasUnsavedChanges());
    EXPECT_EQ(wnd.CurrentProject().Size.Width, 0);

    // No size is no size, whatever fit stays chosen.
    const std::string none = Path("none.flickwright");
    dialogs.files = {none};
    Run(&TAVIListWnd::SaveProjectAs1);
    wnd.FitBox->setCurrentIndex(1);
    EXPECT_FALSE(wnd.HasUnsavedChanges());
    EXPECT_EQ(ReadProject(none).Size, TProjectSize{});

    wnd.OpenProjectFile(file);
    EXPECT_EQ(wnd.SizeBox->currentText(), "1280 x 720");
    EXPECT_EQ(wnd.FitBox->currentText(), "Cover (crop the centre)");
    EXPECT_TRUE(wnd.BounceChk->isChecked());
    EXPECT_EQ(wnd.CurrentProject().Size, (TProjectSize{1280, 720, "cover"}));
}

TEST_F(MovieShapeTest, AWindowBuildIsScaledToTheChosenSize) {
    wnd.AutoPlayChk->SetChecked(false);
    Drop({Bitmap("a.bmp", Red, 64, 48), Bitmap("b.bmp", Green, 64, 48)});
    wnd.SizeBox->setCurrentIndex(wnd.SizeBox->findText("1280 x 720"));
    const std::string out = SetOutput("sized.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const TDecodedMovie movie = DecodeMovie(out);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, 1280);
    EXPECT_EQ(movie.height, 720);
    ASSERT_EQ(movie.frames.size(), 2u);

    // A width alone: the height follows the first frame's aspect.
    wnd.SizeBox->setCurrentIndex(wnd.SizeBox->findText("480 wide (GIF)"));
    const std::string wide = SetOutput("wide.avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    const TDecodedMovie scaled = DecodeMovie(wide);
    EXPECT_EQ(scaled.width, 480);
    EXPECT_EQ(scaled.height, 360);
}

// Frames wider than H.264's level 5.1 takes get a note that a size would fix it, said once and
// kept under the progress; at a size chosen in the box they get none.
TEST_F(MovieShapeTest, TheLevelNoteShowsOnceAndASizeMakesItNeedless) {
    wnd.AutoPlayChk->SetChecked(false);
    Drop({Bitmap("a.bmp", Red, 8704, 16), Bitmap("b.bmp", Green, 8704, 16)});
    // The most times one text of the progress window says it.
    const auto levelNotes = [this](size_t build) {
        size_t most = 0;
        for (const std::string& painted : watch.Seen.at(build).Painted) {
            size_t times = 0;
            for (size_t at = painted.find("level 5.1"); at != std::string::npos;
                 at = painted.find("level 5.1", at + 1)) {
                ++times;
            }
            most = std::max(most, times);
        }
        return most;
    };
    const std::string full = SetOutput("full.mp4");
    Run(&TAVIListWnd::BuildAVIMenu);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    EXPECT_EQ(levelNotes(0), 1u) << testing::PrintToString(watch.Seen[0].Painted);

    wnd.SizeBox->setCurrentIndex(wnd.SizeBox->findText("1920 x 1080"));
    const std::string sized = SetOutput("sized.mp4");
    Run(&TAVIListWnd::BuildAVIMenu);
    EXPECT_EQ(levelNotes(1), 0u) << testing::PrintToString(watch.Seen[1].Painted);
    const TDecodedMovie movie = DecodeMovie(sized, nullptr);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.height, 1080);
}

struct OrderCase {
    const char* name;
    bool bounce;
    bool reverse;
    std::vector<int> frames; // indexes of a, b, c as the movie plays them
    std::vector<int32_t> holds;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayOrderBuildTest : public MovieShapeTest,
                           public ::testing::WithParamInterface<OrderCase> {};

// Frames held 1, 3, 2, as the batch builder plays them: each frame keeps its hold.
TEST_P(PlayOrderBuildTest, TheWindowsBuildPlaysTheListInThatOrder) {
    const OrderCase& c = GetParam();
    wnd.AutoPlayChk->SetChecked(false);
    const TNames files = {Bitmap("a.bmp", Red), Bitmap("b.bmp", Green), Bitmap("c.bmp", Blue)};
    Drop(files);
    const std::vector<int32_t> durations = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        SetDuration(i, durations[static_cast<size_t>(i)]);
    }
    wnd.BounceChk->setChecked(c.bounce);
    wnd.ReverseChk->setChecked(c.reverse);
    const std::string out = SetOutput(std::string(c.name) + ".avi");
    Run(&TAVIListWnd::BuildAVIMenu);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    TNames played;
    for (int i : c.frames) {
        played.push_back(files[static_cast<size_t>(i)]);
    }
    ExpectAviHolds(out, SamplesOf(played, c.holds), LengthOf(c.holds, c.holds.size()));
    EXPECT_EQ(wnd.Document.Names(), files) << "the list keeps its own order";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PlayOrderBuildTest,
    ::testing::Values(OrderCase{"forward", false, false, {0, 1, 2}, {1, 3, 2}},
                      OrderCase{"bounce", true, false, {0, 1, 2, 1}, {1, 3, 2, 3}},
                      OrderCase{"reverse", false, true, {2, 1, 0}, {2, 3, 1}},
                      OrderCase{"both", true, true, {2, 1, 0, 1}, {2, 3, 1, 3}}));

} // namespace
