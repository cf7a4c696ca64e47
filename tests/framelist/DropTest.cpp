// Files dropped on the real window, sent as drag and drop events with file URLs.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include "FrameListFixture.h"
#include "common/Exceptions.h"
#include "controls/DropFiles.h"
#include "controls/Messages.h"
#include "display/ListBox.h"

namespace {

// Files made in the fixture's temporary folder are dropped on the window, and the names, durations
// and dialogs are compared afterwards. The contents decide what joins the list, not the extension:
// text named .bmp is passed over in silence, while a file that cannot be opened ends the drop with
// a message. The last test calls WMDropFiles directly with a registered drop, where the exception
// and the drop's release can both be seen.
TEST_F(FrameListTest, DropThreeFilesSecondText) {
    const std::string a = MakeBitmap("a.bmp");
    const std::string text = WriteFile("notes.bmp", "just some text, long enough to be read\r\n");
    const std::string c = MakeBitmap("c.bmp");
    ASSERT_TRUE(Drop({a, text, c}));
    EXPECT_EQ(Names(), (TNames{a, c}));
    EXPECT_EQ(Durations(), (TInts{1, 1}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FrameListTest, DropKeepsTheDropOrderAndAnyExtension) {
    const std::string z = MakeBitmap("z.bmp");
    const std::string f = MakeBitmap("F.TXT");
    const std::string a = MakeBitmap("a.bmp");
    ASSERT_TRUE(Drop({z, f, a}));
    EXPECT_EQ(Names(), (TNames{z, f, a}));
}

TEST_F(FrameListTest, DropAfterDeleteTakesTheLeftover) {
    SetUpList({"A", "B", "C", "D", "E"}, {10, 20, 30, 40, 50}, {1, 3});
    Run(&TAVIListWnd::RemoveSelected);
    const std::string f = MakeBitmap("F.bmp");
    ASSERT_TRUE(Drop({f}));
    EXPECT_EQ(Names(), (TNames{"A", "C", "E", f}));
    // Three names are left against five durations, so 40 and 50 are leftovers. The new fourth name
    // falls on the 40, yet the drop still adds a 1 of its own at the end, making six.
    EXPECT_EQ(Durations(), (TInts{10, 20, 30, 40, 50, 1}));
}

TEST_F(FrameListTest, DropChangesNeitherSelectionNorCurrent) {
    // Row 0 is selected while row 1 is current, so a drop that let one follow the other would
    // show.
    SetUpList({"A", "B"}, {3, 4}, {0}, 1);
    ASSERT_TRUE(Drop({MakeBitmap("x.bmp")}));
    EXPECT_EQ(SelectedRows(), (TInts{0}));
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), 1);
    EXPECT_EQ(clicks, 0);
}

// Names are counted in bytes; 255 or more are skipped without a word.
class DropNameLengthTest : public FrameListTest,
                           public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(DropNameLengthTest, LongNamesSkipped) {
    const auto [length, taken] = GetParam();
    const std::string prefix = PathOf("") + "/";
    // This must come before the subtraction below, which is unsigned and would wrap round if the
    // prefix were longer than the length.
    ASSERT_LT(prefix.size() + 1, static_cast<size_t>(length)) << "temporary folder too deep";
    // The file's own name is padded to bring the whole path to the wanted length: a prefix of 20
    // bytes and a length of 254 give 234 letters.
    const std::string own(static_cast<size_t>(length) - prefix.size(), 'n');
    const std::string path = MakeBitmap(own);
    ASSERT_EQ(path.size(), static_cast<size_t>(length));
    ASSERT_TRUE(Drop({path}));
    EXPECT_EQ(wnd.Listbox1->Count(), taken ? 1 : 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The longest path taken has 254 bytes.
INSTANTIATE_TEST_SUITE_P(Drop, DropNameLengthTest,
                         ::testing::Values(std::pair{254, true}, std::pair{255, false},
                                           std::pair{256, false}));

// A file that cannot be opened ends the drop with its message; what was added stays.
TEST_F(FrameListTest, DropEndsAtAFileThatCannotBeOpened) {
    const std::string a = MakeBitmap("a.bmp");
    const std::string missing = PathOf("gone.bmp");
    const std::string c = MakeBitmap("c.bmp");
    // The last file is a good bitmap, so its absence from the list shows that the drop stopped and
    // did not merely skip the missing one.
    ASSERT_TRUE(Drop({a, missing, c}));
    EXPECT_EQ(Names(), (TNames{a}));
    EXPECT_EQ(Durations(), (TInts{1}));
    EXPECT_EQ(dialogs.Texts(), (TNames{"Cannot open file " + missing}));
}

// A folder brings its images, and the drop goes on after it.
TEST_F(FrameListTest, DropOfAFolderAddsItsImages) {
    const std::string a = MakeBitmap("a.bmp");
    // This is the folder that holds a.bmp, so the same image arrives twice, once through the
    // folder and once by name, and both entries stay.
    const std::string folder = PathOf("");
    ASSERT_TRUE(Drop({folder, a}));
    EXPECT_EQ(Names(), (TNames{a, a}));
    EXPECT_TRUE(dialogs.shown.empty());
}

// A drop with no local file is not taken.
TEST_F(FrameListTest, DropOfNoLocalFileRefused) {
    QMimeData mime;
    mime.setUrls({QUrl("https://example.org/a.bmp")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The refusal already shows at the enter event, so no drop needs to follow.
    QApplication::sendEvent(&wnd, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The handler releases the drop, also when a file ends it.
TEST_F(FrameListTest, WMDropFilesReleasesTheDrop) {
    for (const bool failing : {false, true}) {
        TMessage msg;
        msg.Msg = WM_DROPFILES;
        // Any value but 0 would do: it shows that the 0 checked below was written by the handler.
        msg.Result = 7;
        msg.WParam = DragRegister({failing ? PathOf("gone.bmp") : MakeBitmap("a.bmp")});
        if (failing) {
            // Called directly, the handler lets the exception out; in a real drop the same failure
            // appears as a dialog.
            EXPECT_THROW(wnd.WMDropFiles(msg), EFOpenError);
        } else {
            wnd.WMDropFiles(msg);
            EXPECT_EQ(msg.Result, 0);
        }
        // One file was registered, so a count of 0 means that the handle no longer holds it.
        EXPECT_EQ(DragQueryFileCount(msg.WParam), 0) << (failing ? "failed drop" : "drop");
    }
}

} // namespace
