// Hostile inputs that reach the frame list itself: names that are not UTF-8 kept byte for byte
// by the list box and carried through Save and Open File List, list lines that name a
// directory or a FIFO, and a file list of 100 MB without a line end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "display/ListBox.h"
#include "framelist/FileListCommands.h"
#include "framelist/FileListDialog.h"
#include "framelist/FrameListModel.h"
#include "framelist/IntList.h"
#include "support/FakeDialogs.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using TNames = std::vector<std::string>;

// Drives the Save and Open File List commands against a real document and reads the outcome back
// through the list box. A change enters by Add or by a command, lands in doc, and reaches list
// through model, so comparing Names() with the expected names checks that whole path. The file
// dialog's choice and the answer to a question are queued in dialogs before a command runs.
class HostileList : public ::testing::Test {
protected:
    HostileList() { list.SetItems(&model); }
    // Names and durations are stored separately, so each name appended needs one duration appended
    // with it to keep the two counts equal.
    void Add(const std::string& name, int32_t duration) {
        doc.PutNames(doc.Count(), {name});
        doc.AddDurations({duration});
    }
    TNames Names() const {
        TNames names;
        for (int i = 0; i < list.Count(); ++i) {
            names.push_back(list.Item(i));
        }
        return names;
    }
    std::string Bitmap(const std::string& name) {
        const std::string path = dir.File(name);
        WriteBytes(path, MakeBmp(TBmpShape{}));
        return path;
    }
    void Save(const std::string& file) {
        dialogs.files = {file};
        SaveFileListCommand(SaveListDialogOf(owner), doc.Names());
    }
    void Open(const std::string& file) {
        dialogs.files = {file};
        // Queued even though an empty list raises no question; it matters when the list already
        // holds names.
        dialogs.answers = {mrYes};
        OpenFileListCommand(OpenDialogOf(owner), doc);
    }

    TTempDir dir;
    FakeDialogs dialogs;
    QObject owner;
    // Declared before model, list and durations, which depend on it: members are built in this
    // order and destroyed in reverse.
    TFrameDocument doc;
    TFrameListModel model{doc};
    TListBox list; // shows doc
    const TIntegerList& durations = doc.Durations();
};

TEST_F(HostileList, NamesThatAreNotUtf8GoThroughTheListAndAFileListUnchanged) {
    const TNames names = {Bitmap("caf\xE9.bmp"), Bitmap("\x80\xFF\xFE.bmp"), Bitmap("\xC3(.bmp"),
                          Bitmap("\xED\xA0\x80.bmp"), Bitmap("\xC0\xAF.bmp")};
    for (const std::string& name : names) {
        Add(name, 1);
    }
    EXPECT_EQ(Names(), names);
    const std::string file = dir.File("liste \xE9\xFF.lst");
    Save(file);
    // Emptied so that the names checked below can come only from the saved file. Both ends are
    // inclusive: five names give 0 to 4.
    doc.TakeNames(0, doc.Count() - 1);
    Open(file);
    EXPECT_EQ(Names(), names);
    EXPECT_TRUE(dialogs.Texts().empty()) << "no question for an empty list, and no message";
}

TEST_F(HostileList, LinesNamingADirectoryAFifoOrNoFileAreSkipped) {
    const std::string a = Bitmap("a.bmp");
    const std::string b = Bitmap("b.bmp");
    const std::string folder = dir.File("folder.bmp");
    fs::create_directory(folder);
    const std::string fifo = dir.File("fifo.bmp");
    // Nothing opens the other end, so a plain blocking open for reading would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir.File("frames.lst");
    // And a line that names a only up to a NUL byte.
    const std::string text = a + "\r\n" + folder + "\r\n" + fifo + "\r\n" + a +
                             std::string(1, '\0') + "junk\r\n" + b + "\r\n";
    WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    Open(file);
    // Five lines leave two names. Had the NUL line been cut at its NUL, a would be listed twice.
    EXPECT_EQ(Names(), (TNames{a, b}));
    EXPECT_EQ(durations.Count(), 2);
}

TEST_F(HostileList, AHundredMegabytesWithoutALineEndAddNothing) {
    Add("kept.bmp", 4);
    const std::string file = dir.File("huge.lst");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Extends the empty file with a hole that reads as NUL bytes, 104857600 of them, without
    // writing any data.
    ASSERT_EQ(::ftruncate(fd, off_t{100} << 20), 0);
    ::close(fd);
    try {
        Open(file);
        ADD_FAILURE() << "the file list was read";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Line too long");
    }
    // The failed read must leave the earlier entry and its duration in place.
    EXPECT_EQ(Names(), TNames{"kept.bmp"});
    EXPECT_EQ(durations.Count(), 1);
}

} // namespace
