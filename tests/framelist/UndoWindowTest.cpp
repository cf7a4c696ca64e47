// Undo and Redo through the real window: every change to the list and its durations steps
// back and forward, with the step named in the items' captions.
#include <QApplication>
#include <QTest>

#include "FrameListFixture.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"

namespace {

// The whole frame list: the names, and every entry of the duration list (leftovers too).
struct TWholeList {
    std::vector<std::string> Names;
    std::vector<int32_t> Durations;
    // Compares both lists in full, so a leftover duration that differs makes two states unequal
    // even when the names agree.
    bool operator==(const TWholeList&) const = default;
};

TWholeList WholeList(const TAVIListWnd& wnd) {
    TWholeList state{wnd.Document.Names(), {}};
    // Runs to the duration list's own count, not to the number of names, which may be smaller.
    for (int i = 0; i < wnd.FlipDurations.Count(); ++i) {
        state.Durations.push_back(wnd.FlipDurations[i]);
    }
    return state;
}

class UndoWindowTest : public FrameListTest {
protected:
    TWholeList State() const { return WholeList(wnd); }
    // The spin box edits the entry of the selected row, so the row has to be chosen before the
    // text is set.
    void TypeDuration(int row, const char* text) {
        wnd.Listbox1->SetItemIndex(row);
        wnd.FlipSpin->SetText(text);
    }
    std::string UndoCaption() const { return wnd.Undo1->Caption(); }
    std::string RedoCaption() const { return wnd.Redo1->Caption(); }
};

TEST_F(UndoWindowTest, TenEditsUndoneOneByOneAndRedone) {
    const TNames files = {MakeBitmap("c.bmp"), MakeBitmap("a.bmp"), MakeBitmap("B.bmp")};
    const std::string list = WriteFile("more.lst", files[1] + "\r\n" + files[0] + "\r\n");
    // Holds one entry more than captions: states[i] is the list before edit i and states[i + 1]
    // the list after it.
    std::vector<TWholeList> states = {State()};
    std::vector<std::string> captions;
    const auto step = [&](const char* caption, const std::function<void()>& edit) {
        edit();
        states.push_back(State());
        captions.push_back(caption);
        // An edit that left the list as it was would let the undo check below pass without proving
        // anything.
        ASSERT_NE(states.back(), states[states.size() - 2]) << caption << " changed nothing";
        EXPECT_EQ(UndoCaption(), std::string("Undo ") + caption);
    };
    step("Drop", [&] { Drop(files); });
    step("Duration", [&] { TypeDuration(0, "7"); });
    // Another row than the edit before, so it must be a step of its own even though both carry the
    // same caption.
    step("Duration", [&] { TypeDuration(1, "3"); });
    step("Sort List", [&] { Run(&TAVIListWnd::SortList1); });
    step("Cut", [&] {
        wnd.Listbox1->SetItemIndex(1);
        Run(&TAVIListWnd::CutSelected);
    });
    step("Paste At Beginning", [&] { Run(&TAVIListWnd::Pasteat1); });
    step("Delete", [&] {
        wnd.Listbox1->SetItemIndex(2);
        Run(&TAVIListWnd::RemoveSelected);
    });
    step("Open File List", [&] {
        // The replies are laid ready before the command runs, since it asks for the file and the
        // answer while it runs.
        dialogs.files = {list};
        dialogs.answers = {mrYes};
        Run(&TAVIListWnd::OpenFileList1);
    });
    step("Paste End of List", [&] { Run(&TAVIListWnd::PasteAfterLastItem); });
    step("Clear File List", [&] { Run(&TAVIListWnd::ClearfileList); });

    // Counts from size() down to 1 and uses i - 1, as an unsigned index cannot go below 0. The
    // first round, i = 10, undoes Clear File List and must give states[9].
    for (size_t i = captions.size(); i > 0; --i) {
        EXPECT_EQ(UndoCaption(), "Undo " + captions[i - 1]);
        Run(&TAVIListWnd::Undo1);
        EXPECT_EQ(State(), states[i - 1]) << "after undoing " << captions[i - 1];
        EXPECT_EQ(RedoCaption(), "Redo " + captions[i - 1]);
    }
    // With nothing left to undo, the caption names no step and the item is disabled.
    EXPECT_EQ(UndoCaption(), "Undo");
    EXPECT_FALSE(wnd.Undo1->Action()->isEnabled());
    for (size_t i = 0; i < captions.size(); ++i) {
        Run(&TAVIListWnd::Redo1);
        EXPECT_EQ(State(), states[i + 1]) << "after redoing " << captions[i];
    }
    EXPECT_FALSE(wnd.Redo1->Action()->isEnabled());
}

TEST_F(UndoWindowTest, TypingIntoOneEntryIsOneStep) {
    ASSERT_TRUE(Drop({MakeBitmap("a.bmp"), MakeBitmap("b.bmp")}));
    const TWholeList dropped = State();
    wnd.Listbox1->SetItemIndex(0);
    wnd.FlipSpin->setFocus();
    // The field already shows 1, and the digits are added after it: 11, 112, 1125. The three
    // values must make one step.
    QTest::keyClicks(wnd.FlipSpin, "125");
    ASSERT_EQ(wnd.FlipDurations[0], 1125);
    wnd.Listbox1->SetItemIndex(1);
    wnd.FlipSpin->SetText("6");
    // Takes back only the 6 in the second row; the typing in the first row is the step before it.
    Run(&TAVIListWnd::Undo1);
    EXPECT_EQ(wnd.FlipDurations[0], 1125);
    EXPECT_EQ(wnd.FlipDurations[1], 1);
    Run(&TAVIListWnd::Undo1);
    EXPECT_EQ(State(), dropped);
}

TEST_F(UndoWindowTest, KeysReachUndoAndRedo) {
    ASSERT_TRUE(Drop({MakeBitmap("a.bmp"), MakeBitmap("b.bmp")}));
    wnd.Listbox1->SetItemIndex(0);
    Run(&TAVIListWnd::RemoveSelected);
    // Qt shortcuts work only in the active window, so the keys wait until this one is.
    wnd.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd));
    wnd.Listbox1->setFocus();
    QTest::keyClick(wnd.Listbox1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names().size(), 2u);
    QTest::keyClick(wnd.Listbox1, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Names().size(), 1u);
    QTest::keyClick(wnd.Listbox1, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z redoes just as Ctrl+Y does: the undo before it brought back two names, and this
    // leaves one again.
    QTest::keyClick(wnd.Listbox1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(UndoWindowTest, UndoBackToTheSavedStateClearsTheMark) {
    ASSERT_TRUE(Drop({MakeBitmap("a.bmp")}));
    dialogs.files = {PathOf("p.flickwright")};
    // Saved after the drop, so the saved state is one step into the history. The undo below must
    // clear the star there, with the drop still left to undo.
    Run(&TAVIListWnd::SaveProjectAs1);
    TypeDuration(0, "5");
    EXPECT_EQ(wnd.windowTitle(), "p.flickwright* - Flickwright");
    Run(&TAVIListWnd::Undo1);
    EXPECT_EQ(wnd.windowTitle(), "p.flickwright - Flickwright");
}

} // namespace
