// Save File List through the real window and its dialog.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FrameListFixture.h"
#include "display/ListBox.h"
#include "framelist/FileListWriter.h"

namespace {

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened gives an empty
// string, so a test for an empty file has to check that it exists as well.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const Filter = "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";

TEST_F(FrameListTest, SaveTwentyByteExample) {
    // Three durations for two names, with row 1 selected and current, so a save that altered any
    // of this would show below.
    SetUpList({"C:\\A.BMP", "C:\\B.BMP"}, {4, 5, 6}, {1}, 1);
    wnd.FrameClipboard = {"X"};
    const std::string file = PathOf("two.lst");
    // The fake dialogs hand out these names in turn, one for each file dialog that opens.
    dialogs.files = {file};
    Run(&TAVIListWnd::SaveFileList1);
    // Each name has 8 bytes and CR LF adds 2, which makes 20. The durations are not part of the
    // file.
    EXPECT_EQ(ReadAll(file), "C:\\A.BMP\r\nC:\\B.BMP\r\n");
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].Filter, Filter);
    EXPECT_EQ(dialogs.fileDialogs[0].FilterIndex, 1);
    EXPECT_FALSE(dialogs.fileDialogs[0].OverwritePrompt);
    // Nothing else changes.
    EXPECT_EQ(Names(), (TNames{"C:\\A.BMP", "C:\\B.BMP"}));
    EXPECT_EQ(Durations(), (TInts{4, 5, 6}));
    EXPECT_EQ(SelectedRows(), (TInts{1}));
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), 1);
    EXPECT_EQ(wnd.FrameClipboard, (TNames{"X"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FrameListTest, SaveEmptyListGivesEmptyFile) {
    const std::string file = PathOf("empty.lst");
    dialogs.files = {file};
    Run(&TAVIListWnd::SaveFileList1);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(FrameListTest, SaveReplacesWithoutAQuestion) {
    // The older text is longer than the new one, so bytes left over from it would show up in the
    // comparison.
    const std::string file = WriteFile("old.lst", "an older list\r\nwith two lines\r\n");
    SetUpList({"a.bmp"}, {1});
    dialogs.files = {file};
    Run(&TAVIListWnd::SaveFileList1);
    EXPECT_EQ(ReadAll(file), "a.bmp\r\n");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FrameListTest, SaveCancelledWritesNothing) {
    SetUpList({"a.bmp"}, {1});
    // An empty name stands for a cancelled dialog.
    dialogs.files = {""};
    Run(&TAVIListWnd::SaveFileList1);
    EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The dialog belongs to the window and opens with the name last chosen.
TEST_F(FrameListTest, SaveDialogKeepsTheLastName) {
    const std::string file = PathOf("kept.lst");
    // The second run is cancelled, since the dialog merely has to open for its starting name to be
    // recorded.
    dialogs.files = {file, ""};
    Run(&TAVIListWnd::SaveFileList1);
    Run(&TAVIListWnd::SaveFileList1);
    ASSERT_EQ(dialogs.fileDialogNames.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogNames[0], "");
    EXPECT_EQ(dialogs.fileDialogNames[1], file);
}

// A save that fails half way reports it and leaves the earlier file as it was.
TEST_F(FrameListTest, SaveFailingHalfWayKeepsTheEarlierFile) {
    const std::string earlier = "/earlier/a.bmp\r\n/earlier/b.bmp\r\n";
    const std::string file = WriteFile("list.lst", earlier);
    SetUpList({"/new/one.bmp", "/new/two.bmp", "/new/three.bmp"}, {1, 1, 1});
    // The three lines take 14, 14 and 16 bytes, 44 in all. Blocks of 8 make that six writes, and
    // the third one fails after 16 bytes.
    FileListWriterTuning().BlockSize = 8;
    FileListWriterTuning().FailAtWrite = 3;
    dialogs.files = {file};
    Run(&TAVIListWnd::SaveFileList1);
    // The tuning is shared by the whole process and this fixture does not reset it. Left as it is,
    // it would make saves in later tests fail.
    FileListWriterTuning() = TFileListWriterTuning{};
    EXPECT_EQ(dialogs.Texts(), (TNames{"Stream write error"}));
    EXPECT_EQ(ReadAll(file), earlier);
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"list.lst"});
}

// The Linux device /dev/full can be opened, but writes to it fail for lack of space, which gives a
// real write error instead of a tuned one.
TEST_F(FrameListTest, SaveToFullDevice) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    SetUpList({"a.bmp"}, {1});
    dialogs.files = {"/dev/full"};
    Run(&TAVIListWnd::SaveFileList1);
    EXPECT_EQ(dialogs.Texts(), (TNames{"Stream write error"}));
}

TEST_F(FrameListTest, SaveIntoMissingFolder) {
    // PathOf just builds the path and creates no folder, so the file cannot be created.
    const std::string file = PathOf("missing/list.lst");
    dialogs.files = {file};
    Run(&TAVIListWnd::SaveFileList1);
    EXPECT_EQ(dialogs.Texts(), (TNames{"Cannot create file " + file}));
}

} // namespace
