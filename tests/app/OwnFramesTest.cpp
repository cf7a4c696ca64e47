// Nothing the window writes goes over one of its own frames: F9, F10 and the saves of a file
// list, a project and a concat script refuse a file that is a frame, however its name reaches
// it, before anything is opened; one message says why, and the frame keeps its bytes. A build
// does not go over the open project either.
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "BuildCommandsFixture.h"
#include "compress/SaveOptions.h"
#include "display/ListBox.h"

namespace {

using TTexts = std::vector<std::string>;

enum class TWrite { Uncompressed, Compressed, FileList, Project, ConcatScript };
enum class TSpelling { Same, Roundabout, HardLink, SymbolicLink };

std::string ReadAll(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OwnFramesTest : public BuildCommandTest {
protected:
    OwnFramesTest() {
        // A compressed build that got as far as its dialog ends there instead of waiting.
        wnd.CompressionDialog = [](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS&) {
            return false;
        };
        wnd.AutoPlayChk->SetChecked(false);
    }

    // What the test's folder holds, folders included, each file with its bytes.
    std::vector<std::pair<std::string, std::string>> Folder() const {
        namespace fs = std::filesystem;
        const fs::path root = dir.path().toStdString();
        std::vector<std::pair<std::string, std::string>> entries;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
            const std::string name = fs::relative(e.path(), root).string();
            entries.emplace_back(name, e.is_directory() ? "(folder)" : ReadAll(e.path().string()));
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // Writes to Target through the window's command for Write.
    void WriteTo(TWrite Write, const std::string& Target) {
        switch (Write) {
        case TWrite::Uncompressed:
        case TWrite::Compressed:
            wnd.FileEdit->setText(QString::fromStdString(Target));
            Run(Write == TWrite::Uncompressed ? &TAVIListWnd::BuildAVIMenu
                                              : &TAVIListWnd::BuildAVICMenu);
            break;
        case TWrite::FileList:
            dialogs.files.push_back(Target);
            Run(&TAVIListWnd::SaveFileList1);
            break;
        case TWrite::Project:
            dialogs.files.push_back(Target);
            Run(&TAVIListWnd::SaveProjectAs1);
            break;
        case TWrite::ConcatScript:
            dialogs.files.push_back(Target);
            Run(&TAVIListWnd::ExportConcat1);
            break;
        }
    }

private:
};

class OwnFrameTargetTest : public OwnFramesTest,
                           public ::testing::WithParamInterface<std::tuple<TWrite, TSpelling>> {};

TEST_P(OwnFrameTargetTest, IsRefusedBeforeAnythingIsWritten) {
    const auto [write, spelling] = GetParam();
    const std::string frame = Bitmap("b.bmp", Green);
    Drop({Bitmap("a.bmp", Red), frame});
    ASSERT_EQ(wnd.Listbox1->Count(), 2);
    const std::string folder = dir.path().toStdString();
    std::string target = frame;
    if (spelling == TSpelling::Roundabout) {
        std::filesystem::create_directory(folder + "/sub");
        target = folder + "/sub/.././b.bmp";
    } else if (spelling == TSpelling::HardLink) {
        target = folder + "/hard.bmp";
        std::filesystem::create_hard_link(frame, target);
    } else if (spelling == TSpelling::SymbolicLink) {
        target = folder + "/soft.bmp";
        std::filesystem::create_symlink(frame, target);
    }
    const auto before = Folder();

    WriteTo(write, target);

    EXPECT_EQ(Folder(), before) << "the frame changed, or something was made beside it";
    const bool build = write == TWrite::Uncompressed || write == TWrite::Compressed;
    const std::string what = write == TWrite::FileList  ? "the file list"
                             : write == TWrite::Project ? "the project"
                                                        : "the concat script";
    const std::string why = target + " is one of the frames it would be built from";
    EXPECT_EQ(dialogs.Texts(), TTexts{build ? why + "." : why + "; " + what + " was not saved."});
    EXPECT_TRUE(watch.Seen.empty()) << "a progress window came up";
    EXPECT_TRUE(wnd.ProjectFile.empty());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TWrite, TSpelling>>& Info) {
    static const char* const writes[] = {"Uncompressed", "Compressed", "FileList", "Project",
                                         "ConcatScript"};
    static const char* const spellings[] = {"Same", "Roundabout", "HardLink", "SymbolicLink"};
    return std::string(writes[static_cast<int>(std::get<0>(Info.param))]) +
           spellings[static_cast<int>(std::get<1>(Info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OwnFrameTargetTest,
    ::testing::Combine(::testing::Values(TWrite::Uncompressed, TWrite::Compressed, TWrite::FileList,
                                         TWrite::Project, TWrite::ConcatScript),
                       ::testing::Values(TSpelling::Same, TSpelling::Roundabout,
                                         TSpelling::HardLink, TSpelling::SymbolicLink)),
    CaseName);

// The open project is what the window's work is made from too: a movie does not go over it,
// by whichever name the output reaches it.
TEST_F(OwnFramesTest, ABuildOverTheOpenProjectIsRefused) {
    Drop({Bitmap("a.bmp", Red)});
    const std::string project = dir.filePath("work.flickwright").toStdString();
    WriteTo(TWrite::Project, project);
    ASSERT_EQ(wnd.ProjectFile, project);
    const std::string link = dir.filePath("work.avi").toStdString();
    std::filesystem::create_symlink(project, link);
    const std::string saved = ReadAll(project);
    for (const TWrite build : {TWrite::Uncompressed, TWrite::Compressed}) {
        dialogs.shown.clear();
        WriteTo(build, link);
        EXPECT_EQ(dialogs.Texts(), TTexts{link + " is the project it would be built from."});
    }
    EXPECT_EQ(ReadAll(project), saved);
    EXPECT_TRUE(watch.Seen.empty());
}

// Files are compared, not contents: a copy of a frame is another file, and F9 builds over it.
TEST_F(OwnFramesTest, ACopyOfAFrameIsBuiltOver) {
    const std::string frame = Bitmap("b.bmp", Green);
    Drop({frame});
    const std::string copy = dir.filePath("copy.bmp").toStdString();
    std::filesystem::copy_file(frame, copy);
    WriteTo(TWrite::Uncompressed, copy);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(ReadAll(copy).substr(0, 4), "RIFF");
    EXPECT_EQ(ReadAll(frame).substr(0, 2), "BM");
}

} // namespace
