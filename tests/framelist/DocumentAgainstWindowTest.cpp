// The frame document does what the window's list does: random runs of the Edit menu's
// commands, drops, drag-moves and duration edits on the real window (offscreen), each also done
// on a document the way a view of it would, must leave the same names, durations, cut buffer
// and Undo caption after every step, and again at every step of undoing them all and redoing
// them all.
#include <QApplication>
#include <random>

#include "FrameListFixture.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "framelist/FrameDocument.h"

namespace {

// Two lists run side by side: wnd is the real window, doc a separate document given the same rows
// and values. clipboard stands for the window's cut buffer, which doc does not hold, so Step keeps
// it up to date by hand. Step picks a command, does it on both and returns its name; ExpectSame
// then compares everything. The test's parameter seeds the generator, so a failing seed repeats
// the same run. bitmaps must hold its six paths before the first Step, because a drop picks from
// it with Below(6).
class DocumentAgainstWindowTest : public FrameListTest, public testing::WithParamInterface<int> {
protected:
    TFrameDocument doc;
    std::vector<std::string> clipboard;
    std::mt19937 random{static_cast<unsigned>(GetParam())};
    std::vector<std::string> bitmaps;

    // Gives 0 to n - 1, and 0 when n is 0 or less, since the distribution's lower bound must not
    // exceed its upper one.
    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random); }

    // A random selection and current row, put on the window; the selected rows, ascending.
    std::vector<int> Select() {
        std::vector<int> rows;
        const int count = wnd.Listbox1->Count();
        wnd.Listbox1->clearSelection();
        for (int i = 0; i < count; ++i) {
            if (Below(3) == 0) {
                rows.push_back(i);
            }
        }
        // There is no current row when the list is empty, nor in about one case in four otherwise.
        // The current row need not be a selected one.
        const int current = count > 0 && Below(4) > 0 ? Below(count) : -1;
        // NoUpdate moves the current row without selecting it, so the selection is exactly the
        // rows set below.
        wnd.Listbox1->setCurrentRow(current, QItemSelectionModel::NoUpdate);
        for (int row : rows) {
            wnd.Listbox1->SetSelected(row, true);
        }
        return rows;
    }

    // One random command on both; returns its name for the failure message.
    std::string Step() {
        const std::vector<int> rows = Select();
        const int count = doc.Count();
        // The draw is 0 to 10, with 10 going to the default. A 7 clears the list only one time in
        // four and otherwise becomes a drop, so that the list gets a chance to grow.
        switch (Below(11)) {
        case 0:
            Run(&TAVIListWnd::RemoveSelected);
            doc.Remove(rows, "Delete");
            return "Delete";
        case 1:
            Run(&TAVIListWnd::CutSelected);
            // Cutting on an empty list keeps the old cut buffer, but cutting with names present
            // and no row selected empties it.
            if (count > 0) {
                clipboard.clear();
                // The names are read before Remove, while the row numbers still point at them.
                for (int r : rows) {
                    clipboard.push_back(doc.Name(r));
                }
                doc.Remove(rows, "Cut");
            }
            return "Cut";
        case 2:
            Run(&TAVIListWnd::CopySelected);
            if (count > 0) {
                clipboard.clear();
                for (int r : rows) {
                    clipboard.push_back(doc.Name(r));
                }
            }
            return "Copy";
        case 3:
            Run(&TAVIListWnd::PasteAtSelected);
            if (!clipboard.empty()) {
                // The paste goes before the first selected row, but to the end when nothing is
                // selected or that row is the last. With five names, rows {4} append, while rows
                // {3, 4} insert before row 3.
                if (rows.empty() || rows.front() == count - 1) {
                    doc.Append(clipboard, "Paste");
                } else {
                    doc.Insert(rows.front(), clipboard, "Paste");
                }
            }
            return "Paste";
        case 4:
            Run(&TAVIListWnd::Pasteat1);
            // There is no check for an empty clipboard here, so inserting no names must also leave
            // the history's captions as the window's command does.
            doc.Insert(0, clipboard, "Paste At Beginning");
            return "Paste At Beginning";
        case 5:
            Run(&TAVIListWnd::PasteAfterLastItem);
            doc.Append(clipboard, "Paste End of List");
            return "Paste End of List";
        case 6:
            Run(&TAVIListWnd::SortList1);
            doc.SortNames();
            return "Sort";
        case 7:
            if (Below(4) == 0) {
                Run(&TAVIListWnd::ClearfileList);
                doc.Clear();
                return "Clear";
            }
            [[fallthrough]];
        case 8: {
            std::vector<std::string> dropped;
            // Counting down through 0 gives one to four names, and the same bitmap can come more
            // than once.
            for (int i = Below(4); i >= 0; --i) {
                dropped.push_back(bitmaps[static_cast<size_t>(Below(6))]);
            }
            Drop(dropped);
            doc.Append(dropped, "Drop", TDurationRule::OnePerName);
            return "Drop";
        }
        case 9: {
            // The target runs from 0 to count, where count means after the last row.
            const int before = Below(count + 1);
            wnd.Listbox1MoveItems(nullptr, rows, before);
            doc.Move(rows, before);
            return "Move before " + std::to_string(before);
        }
        default: {
            const int value = 1 + Below(50);
            wnd.FlipSpin->SetValue(value);
            const int current = wnd.Listbox1->ItemIndex();
            // The value goes to the current row, not to the selected ones, but only while
            // something is selected.
            if (!rows.empty() && current != -1) {
                doc.SetDuration(current, value);
            }
            return "Duration " + std::to_string(value);
        }
        }
    }

    void ExpectSame(const std::string& what) {
        ASSERT_EQ(doc.Names(), Names()) << what;
        TInts durations;
        for (int i = 0; i < doc.Durations().Count(); ++i) {
            durations.push_back(doc.Durations()[i]);
        }
        ASSERT_EQ(durations, Durations()) << what;
        ASSERT_EQ(clipboard, wnd.FrameClipboard) << what;
        ASSERT_EQ(doc.History().UndoCaption(), wnd.Document.History().UndoCaption()) << what;
        ASSERT_EQ(doc.History().RedoCaption(), wnd.Document.History().RedoCaption()) << what;
    }
};

TEST_P(DocumentAgainstWindowTest, SameListAfterEveryStepAndItsUndo) {
    for (int i = 0; i < 6; ++i) {
        // Upper and lower case are mixed and out of order, so that a sort has work to do and its
        // treatment of case matters.
        bitmaps.push_back(MakeBitmap(std::string(1, static_cast<char>("bDaCeF"[i])) + ".bmp"));
    }
    std::string steps;
    for (int i = 0; i < 40; ++i) {
        // The message carries every step so far, which lets a failure be followed from the start.
        steps += Step() + "; ";
        QApplication::processEvents();
        ExpectSame(steps);
        // An ASSERT inside ExpectSame returns from that method only. Without this check the run
        // would go on with two lists that already differ.
        if (HasFatalFailure()) {
            return;
        }
    }
    int undone = 0;
    while (wnd.Document.History().CanUndo()) {
        Run(&TAVIListWnd::Undo1);
        // Undoing does not touch clipboard, so ExpectSame also checks that the window's cut buffer
        // stays as the last step left it.
        doc.Undo();
        ++undone;
        ExpectSame(steps + " undone " + std::to_string(undone));
        if (HasFatalFailure()) {
            return;
        }
    }
    // The window's history drives the loop, so doc must run out of steps at the same moment.
    EXPECT_FALSE(doc.CanUndo());
    while (wnd.Document.History().CanRedo()) {
        Run(&TAVIListWnd::Redo1);
        doc.Redo();
        ExpectSame(steps + " redone");
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_FALSE(doc.CanRedo());
}

// Range leaves out its end: the seeds are 1 to 20.
INSTANTIATE_TEST_SUITE_P(Seeds, DocumentAgainstWindowTest, testing::Range(1, 21));

} // namespace
