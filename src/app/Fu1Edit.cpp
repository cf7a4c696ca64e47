// The main window's Edit menu, drops and the duration box: each is an operation on Document,
// which records it for Undo and Redo; what stays with the view is the selection and the cut
// buffer. A command with nothing to act on does nothing. Selecting an entry from here raises no
// click event, so the preview and the duration box keep what they show.
#include <algorithm>

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "controls/Aspedit.h"
#include "controls/DropFiles.h"
#include "display/ListBox.h"
#include "framelist/DroppedFiles.h"
#include "framelist/DurationEdit.h"

// The selected rows in ascending order, asked of the selection once rather than item by item.
std::vector<int> TAVIListWnd::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : Listbox1->selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Unless the highest selected row was 0 or the list is left empty, the entry now at that row
// (or the last one, when the row is past the end) is selected.
void TAVIListWnd::RemoveSelectedRows(const std::string& Caption) {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    const int top = rows.back();
    // Every selected entry goes, so none that stays was selected; clearing the selection first
    // spares the view from reworking it at each run of rows removed.
    Listbox1->clearSelection();
    Document.Remove(rows, Caption);
    if (top > 0 && Document.Count() > 0) {
        Listbox1->SetSelected(std::min(top, Document.Count() - 1), true);
    }
}

// The buffer goes in before row Position, its first name at Position; the durations follow
// the fill rule. Selected entries stay selected, pasted ones are not.
void TAVIListWnd::InsertClipboard(int Position, const std::string& Caption) {
    Document.Insert(Position, FrameClipboard, Caption);
}

void TAVIListWnd::AppendClipboard(const std::string& Caption) {
    Document.Append(FrameClipboard, Caption);
}

// A step taken back or replayed puts a whole state in place: no entry stays selected or
// current.
void TAVIListWnd::AfterHistoryStep() {
    Listbox1->SetItemIndex(-1);
}

void TAVIListWnd::Undo1Click(QObject*) {
    if (Document.CanUndo()) {
        Document.Undo();
        AfterHistoryStep();
    }
    RefreshHistoryItems();
}

void TAVIListWnd::Redo1Click(QObject*) {
    if (Document.CanRedo()) {
        Document.Redo();
        AfterHistoryStep();
    }
    RefreshHistoryItems();
}

void TAVIListWnd::CopySelectedClick(QObject*) {
    // An empty list keeps the buffer.
    if (Document.Count() == 0) {
        return;
    }
    FrameClipboard.clear();
    for (int row : SelectedRows()) {
        FrameClipboard.push_back(Document.Name(row));
    }
}

void TAVIListWnd::CutSelectedClick(QObject* Sender) {
    if (Document.Count() == 0) {
        return;
    }
    CopySelectedClick(Sender);
    RemoveSelectedRows("Cut");
}

void TAVIListWnd::RemoveSelectedClick(QObject*) {
    RemoveSelectedRows("Delete");
}

// Before the lowest selected entry; after the last when nothing is selected or only the last
// entry is the lowest selected.
void TAVIListWnd::PasteAtSelectedClick(QObject*) {
    if (FrameClipboard.empty()) {
        return;
    }
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || rows.front() == Document.Count() - 1) {
        AppendClipboard("Paste");
        return;
    }
    InsertClipboard(rows.front(), "Paste");
}

void TAVIListWnd::Pasteat1Click(QObject*) {
    InsertClipboard(0, "Paste At Beginning");
}

void TAVIListWnd::PasteAfterLastItemClick(QObject*) {
    AppendClipboard("Paste End of List");
}

// Afterwards no entry is selected and none is current.
void TAVIListWnd::SortList1Click(QObject*) {
    Document.SortNames("Sort List");
    Listbox1->SetItemIndex(-1);
}

// The moved entries end up selected, the first of them current: unlike the other commands, a
// move by dragging carries the frames' holds.
void TAVIListWnd::Listbox1MoveItems(QObject*, const std::vector<int>& Rows, int Before) {
    const int at = Document.Move(Rows, Before, "Move");
    if (at < 0) {
        return;
    }
    Listbox1->SetItemIndex(at);
    for (size_t i = 1; i < Rows.size(); ++i) {
        Listbox1->SetSelected(at + static_cast<int>(i), true);
    }
}

void TAVIListWnd::ClearfileListClick(QObject*) {
    Document.Clear("Clear File List");
}

void TAVIListWnd::WMDropFiles(TMessage& Msg) {
    AppendImageFiles(Msg.WParam, "Drop");
    Msg.Result = 0;
}

// Only the current entry takes the box's value, even with several selected; nothing happens
// when none is selected or none is current. Typing into one entry is one step.
void TAVIListWnd::FlipSpinChange(QObject*) {
    const int current = Listbox1->ItemIndex();
    if (Listbox1->SelCount() == 0 || current == -1) {
        return;
    }
    if (const std::optional<int32_t> value = TypedDuration(*FlipSpin)) {
        Document.SetDuration(current, *value, "Duration");
    }
}

void TAVIListWnd::RefreshHistoryItems() {
    const std::string undo = Document.History().UndoCaption();
    const std::string redo = Document.History().RedoCaption();
    Undo1->SetCaption(undo.empty() ? "Undo" : "Undo " + undo);
    Undo1->Action()->setEnabled(!undo.empty());
    Redo1->SetCaption(redo.empty() ? "Redo" : "Redo " + redo);
    Redo1->Action()->setEnabled(!redo.empty());
    UpdateWindowTitle();
}
