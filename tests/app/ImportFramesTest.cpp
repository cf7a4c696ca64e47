// File menu Import Frames through the real window: an animated GIF made by the program's own
// GIF writer becomes its pictures, written as PNG files beside the project or the output file,
// held as their delays say at the list's rate, in one step; files that are no animation and
// files that cannot be read or written change nothing.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <filesystem>
#include <string>
#include <vector>

#include "BuildCommandsFixture.h"
#include "builder/BuildHost.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "image/ImageReader.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

class ImportFramesTest : public BuildCommandTest {
protected:
    std::string Path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Status() const { return wnd.StatusLine->text().toStdString(); }

    // Ten pictures of their own colours held 10, 20, ... 100 hundredths, through the GIF writer.
    std::string MakeGif(const std::string& name) {
        std::vector<int32_t> holds;
        for (int i = 1; i <= 10; ++i) {
            holds.push_back(10 * i);
        }
        return MakeAnimation(name, "GIFF", 100, holds);
    }
    // Pictures of their own colours held as given at fps, through the writer of code.
    std::string MakeAnimation(const std::string& name, const char* code, int fps,
                              const std::vector<int32_t>& holds) {
        TCompressHost build;
        for (size_t i = 0; i < holds.size(); ++i) {
            const uint32_t step = static_cast<uint32_t>(i % 10);
            const uint32_t rgb = (0x19u * (step + 1)) << 16 | (0xf0u - 0x15u * step) << 8 |
                                 static_cast<uint32_t>(i * 3 % 256);
            build.FileNames.push_back(Bitmap("in" + std::to_string(i) + ".bmp", rgb, 16, 8));
        }
        build.durations = holds;
        build.FPS = fps;
        build.OutputFile = Path(name);
        build.Confirm(mmioFOURCC(code[0], code[1], code[2], code[3]), 6500, 0);
        build.BuildAVICompressed();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        return build.OutputFile;
    }
    void Import(const std::string& file) {
        dialogs.files = {file};
        Run(&TAVIListWnd::ImportFrames1);
    }
    std::vector<int32_t> Holds() const {
        std::vector<int32_t> holds;
        for (int i = 0; i < wnd.Document.Count(); ++i) {
            holds.push_back(wnd.Document.Duration(i));
        }
        return holds;
    }
    static std::string Picture(const std::string& folder, const std::string& prefix, int n) {
        std::string number = std::to_string(n);
        return folder + "/" + prefix + "_" + std::string(4 - number.size(), '0') + number + ".png";
    }
};

// At 10 frames per second each delay is a whole number of periods: holds 1 to 10, after the
// frame the list held, the pictures beside the output file; undo takes them all back at once.
TEST_F(ImportFramesTest, AGifAtTenFramesPerSecondGivesItsDelaysAsHolds) {
    const std::string gif = MakeGif("walk.gif");
    const std::string first = Bitmap("first.bmp", Red);
    wnd.Document.Append({first}, "Drop");
    SetOutput("movie.avi");
    wnd.FPSSpin->SetValue(10);

    Import(gif);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_NE(dialogs.fileDialogs[0].Filter.find("*.gif;"), std::string::npos);
    EXPECT_NE(dialogs.fileDialogs[0].Filter.find("*.mp4;"), std::string::npos);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    const std::string folder = Path("movie_frames");
    ASSERT_EQ(wnd.Document.Count(), 11);
    EXPECT_EQ(wnd.Document.Name(0), first);
    EXPECT_EQ(Holds(), (std::vector<int32_t>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (int i = 1; i <= 10; ++i) {
        const std::string picture = Picture(folder, "walk", i);
        EXPECT_EQ(wnd.Document.Name(i), picture);
        EXPECT_TRUE(IsReadableImageFile(picture)) << picture;
    }
    EXPECT_EQ(wnd.Undo1->Caption(), "Undo Import Frames");
    QCoreApplication::processEvents();
    EXPECT_NE(Status().find("10 pictures of " + gif + " imported into " + folder + "."),
              std::string::npos)
        << Status();

    Run(&TAVIListWnd::Undo1);
    EXPECT_EQ(wnd.Document.Names(), std::vector<std::string>{first}) << "one step";
    Run(&TAVIListWnd::Redo1);
    EXPECT_EQ(wnd.Document.Count(), 11);
}

// A second import of the same name keeps the first one's pictures, which the list still shows.
TEST_F(ImportFramesTest, PicturesGoBesideTheProjectAndAreNeverWrittenOver) {
    const std::string gif = MakeGif("walk.gif");
    wnd.ProjectFile = Path("story.flickwright");
    wnd.FPSSpin->SetValue(10);
    Import(gif);
    const std::string folder = Path("story_frames");
    ASSERT_EQ(wnd.Document.Count(), 10);
    EXPECT_EQ(wnd.Document.Name(0), Picture(folder, "walk", 1));
    const std::vector<uint8_t> before = ReadBytes(Picture(folder, "walk", 1));

    WriteBytes(Picture(folder, "walk", 1), {'k', 'e', 'e', 'p'});
    Import(gif);
    ASSERT_EQ(wnd.Document.Count(), 20);
    EXPECT_EQ(wnd.Document.Name(10), Picture(folder, "walk-2", 1));
    EXPECT_EQ(ReadBytes(Picture(folder, "walk", 1)), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ReadBytes(Picture(folder, "walk-2", 1)), before);
}

// At 1 frame per second four pictures end in the period the one before them ends in.
TEST_F(ImportFramesTest, PicturesShorterThanAPeriodAreLeftOutWithANote) {
    const std::string gif = MakeGif("walk.gif");
    SetOutput("movie.avi");
    wnd.FPSSpin->SetValue(1);
    Import(gif);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    EXPECT_EQ(Holds(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
    QCoreApplication::processEvents();
    EXPECT_NE(Status().find("6 pictures of " + gif + " imported into " + Path("movie_frames") +
                            ". 4 pictures last less than a frame period at 1 frames per second, "
                            "left out."),
              std::string::npos)
        << Status();
}

struct TKindCase {
    const char* file;
    const char* code;
    int fps;                    // of the animation, and of the list that imports it
    std::vector<int32_t> holds; // of the animation's frames, and so of the entries
};

void PrintTo(const TKindCase& c, std::ostream* os) {
    *os << c.file;
}

class ImportFramesKind : public ImportFramesTest,
                         public ::testing::WithParamInterface<TKindCase> {};

// Each kind the pictures come from, imported at its own rate, gives its frames back as they were
// held.
TEST_P(ImportFramesKind, GivesTheFramesBackWithTheirHolds) {
    const TKindCase& c = GetParam();
    const std::string file = MakeAnimation(c.file, c.code, c.fps, c.holds);
    SetOutput("movie.avi");
    wnd.FPSSpin->SetValue(c.fps);
    Import(file);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
    EXPECT_EQ(Holds(), c.holds);
    ASSERT_GT(wnd.Document.Count(), 0);
    EXPECT_TRUE(IsReadableImageFile(wnd.Document.Name(wnd.Document.Count() - 1)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImportFramesKind,
                         ::testing::Values(TKindCase{"walk.apng", "APNG", 10, {1, 2, 3, 4}},
                                           TKindCase{"walk.webp", "WEBL", 10, {4, 1, 2}},
                                           TKindCase{"walk.mp4", "H264", 25,
                                                     std::vector<int32_t>(75, 1)}));

struct TRefusedCase {
    const char* name;
    const char* message; // after the file's name
};

void PrintTo(const TRefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportFramesRefused : public ImportFramesTest,
                            public ::testing::WithParamInterface<TRefusedCase> {};

// A still image (a GIF of one picture among them) and a file that is no image at all.
TEST_P(ImportFramesRefused, AFileThatIsNoAnimationAddsNothing) {
    const std::string name = GetParam().name;
    std::string file;
    if (name == "one.gif") {
        TCompressHost build;
        build.FileNames = {Bitmap("one.bmp", Green)};
        build.FPS = 8;
        build.OutputFile = file = Path(name);
        build.Confirm(mmioFOURCC('G', 'I', 'F', 'F'), 6500, 0);
        build.BuildAVICompressed();
    } else if (name == "still.bmp") {
        file = Bitmap(name, Blue);
    } else {
        file = Path(name);
        WriteBytes(file, {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'});
    }
    SetOutput("movie.avi");
    Import(file);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{file + GetParam().message});
    EXPECT_EQ(wnd.Document.Count(), 0);
    EXPECT_FALSE(wnd.Document.CanUndo());
    EXPECT_FALSE(fs::exists(Path("movie_frames")));
}

const char* const Single = " holds a single picture, no animation: nothing was imported (Add "
                           "Images adds it as a frame).";

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportFramesRefused,
    ::testing::Values(TRefusedCase{"one.gif", Single}, TRefusedCase{"still.bmp", Single},
                      TRefusedCase{"notes.txt", " is no animation or movie this program can "
                                                "read: nothing was imported."}));

TEST_F(ImportFramesTest, CancelMissingFileAndUnwritableFolderChangeNothing) {
    const std::string gif = MakeGif("walk.gif");
    wnd.Document.Append({Bitmap("first.bmp", Red)}, "Drop");
    SetOutput("movie.avi");
    const int steps = static_cast<int>(wnd.Document.CanUndo());

    dialogs.files = {""};
    Run(&TAVIListWnd::ImportFrames1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(wnd.Document.Count(), 1);

    Import(Path("nothing.gif"));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Cannot open file " + Path("nothing.gif")});
    EXPECT_EQ(wnd.Document.Count(), 1);

    // The folder's place is taken by a file, so no folder can be made there.
    WriteBytes(Path("movie_frames"), {'x'});
    dialogs.shown.clear();
    Import(gif);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Cannot create file " + Path("movie_frames")});
    EXPECT_EQ(wnd.Document.Count(), 1);
    EXPECT_EQ(wnd.Undo1->Caption(), "Undo Drop");
    EXPECT_EQ(static_cast<int>(wnd.Document.CanUndo()), steps);
}

// A write that fails part way (a folder where the third picture goes): the two pictures written
// are taken back, what the folder held before stays.
TEST_F(ImportFramesTest, AFailedImportLeavesNoPicturesBehind) {
    const std::string gif = MakeGif("walk.gif");
    const std::string folder = Path("movie_frames");
    const std::string inTheWay = Picture(folder, "walk", 3);
    QDir().mkpath(QString::fromStdString(inTheWay));
    const std::string kept = Bitmap("movie_frames/kept.png", Red);
    SetOutput("movie.avi");
    wnd.FPSSpin->SetValue(10);
    Import(gif);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Cannot create file " + inTheWay});
    EXPECT_EQ(wnd.Document.Count(), 0);
    EXPECT_FALSE(wnd.Document.CanUndo());
    EXPECT_FALSE(fs::exists(Picture(folder, "walk", 1)));
    EXPECT_FALSE(fs::exists(Picture(folder, "walk", 2)));
    EXPECT_TRUE(fs::is_directory(inTheWay));
    EXPECT_TRUE(fs::exists(kept));
}

// Ten pictures do not fit beside names the list holds but for five; nothing is written.
TEST_F(ImportFramesTest, TooManyPicturesForTheListAddNothing) {
    const std::string gif = MakeGif("walk.gif");
    std::vector<std::string> names(TFrameDocument::MaxNames - 5);
    for (size_t i = 0; i < names.size(); ++i) {
        names[i] = "f" + std::to_string(i) + ".bmp";
    }
    wnd.Document.Append(names, "Drop");
    SetOutput("movie.avi");
    wnd.FPSSpin->SetValue(10);
    Import(gif);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{gif + " holds more pictures than the list has room for: "
                                             "nothing was imported."});
    EXPECT_EQ(wnd.Document.Count(), TFrameDocument::MaxNames - 5);
    EXPECT_FALSE(fs::exists(Path("movie_frames")));
}

} // namespace
