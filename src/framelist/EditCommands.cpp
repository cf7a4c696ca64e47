#include "framelist/EditCommands.h"

#include <algorithm>

#include "display/ListBox.h"
#include "framelist/IntList.h"

namespace {

// The selected rows in ascending order, asked of the selection once rather than item by item.
std::vector<int> SelectedRows(const TListBox& names) {
    std::vector<int> rows;
    for (const QModelIndex& index : names.selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Runs an insertion of names and then the fill rule, which also follows when the list refuses
// a name part way: the names inserted so far stay, each with a duration.
template <class Insertion>
void InsertFilled(const TListBox& names, TIntegerList& durations, Insertion insert) {
    try {
        insert();
    } catch (...) {
        ApplyFillRule(names, durations);
        throw;
    }
    ApplyFillRule(names, durations);
}

void AppendAll(TListBox& names, const TFrameClipboard& clipboard) {
    for (const std::string& name : clipboard) {
        names.Add(name);
    }
}

// The buffer's last name goes in first, so the first ends up at Index, followed by the rest
// and then the item that was at Index.
void InsertAllAt(TListBox& names, int index, const TFrameClipboard& clipboard) {
    for (auto it = clipboard.rbegin(); it != clipboard.rend(); ++it) {
        names.Insert(index, *it);
    }
}

} // namespace

void ApplyFillRule(const TListBox& Names, TIntegerList& Durations) {
    while (Durations.Count() < Names.Count()) {
        Durations.Add(1);
    }
}

void RemoveSelectedNames(TListBox& Names) {
    const std::vector<int> rows = SelectedRows(Names);
    if (rows.empty()) {
        return;
    }
    const int top = rows.back();
    // Every selected item goes, so no item that stays was selected; clearing the selection
    // first spares the list from reworking it at each deletion.
    Names.clearSelection();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        Names.Delete(*it);
    }
    if (top > 0 && Names.Count() > 0) {
        Names.SetSelected(std::min(top, Names.Count() - 1), true);
    }
}

void CopySelectedNames(const TListBox& Names, TFrameClipboard& Clipboard) {
    if (Names.Count() == 0) {
        return;
    }
    Clipboard.clear();
    for (int row : SelectedRows(Names)) {
        Clipboard.push_back(Names.Item(row));
    }
}

void CutSelectedNames(TListBox& Names, TFrameClipboard& Clipboard) {
    if (Names.Count() == 0) {
        return;
    }
    CopySelectedNames(Names, Clipboard);
    RemoveSelectedNames(Names);
}

void PasteAtSelection(TListBox& Names, TIntegerList& Durations, const TFrameClipboard& Clipboard) {
    if (Clipboard.empty()) {
        return;
    }
    const std::vector<int> rows = SelectedRows(Names);
    if (rows.empty()) {
        InsertFilled(Names, Durations, [&] { AppendAll(Names, Clipboard); });
        return;
    }
    const int lowest = rows.front();
    if (lowest == Names.Count() - 1) {
        PasteAtEnd(Names, Durations, Clipboard);
        return;
    }
    InsertFilled(Names, Durations, [&] { InsertAllAt(Names, lowest, Clipboard); });
}

void PasteAtEnd(TListBox& Names, TIntegerList& Durations, const TFrameClipboard& Clipboard) {
    InsertFilled(Names, Durations, [&] { AppendAll(Names, Clipboard); });
}

void PasteAtBeginning(TListBox& Names, TIntegerList& Durations, const TFrameClipboard& Clipboard) {
    InsertFilled(Names, Durations, [&] { InsertAllAt(Names, 0, Clipboard); });
}

void SortNames(TListBox& Names) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(Names.Count()));
    for (int i = 0; i < Names.Count(); ++i) {
        names.push_back(Names.Item(i));
    }
    std::stable_sort(names.begin(), names.end(), NameLess);
    Names.Clear();
    for (const std::string& name : names) {
        Names.Add(name);
    }
    Names.SetItemIndex(-1);
}

void MoveEntries(TListBox& Names, TIntegerList& Durations, const std::vector<int>& Rows,
                 int Before) {
    const int count = Names.Count();
    std::vector<bool> moving(static_cast<size_t>(count), false);
    for (int row : Rows) {
        if (row >= 0 && row < count) {
            moving[static_cast<size_t>(row)] = true;
        }
    }
    struct TEntry {
        std::string Name;
        int32_t Duration;
    };
    std::vector<TEntry> staying;
    std::vector<TEntry> moved;
    int at = 0; // where the moved ones go among those that stay
    for (int i = 0; i < count; ++i) {
        TEntry e{Names.Item(i), i < Durations.Count() ? Durations[i] : 1};
        if (moving[static_cast<size_t>(i)]) {
            moved.push_back(std::move(e));
        } else {
            staying.push_back(std::move(e));
            at += i < Before ? 1 : 0;
        }
    }
    if (moved.empty()) {
        return;
    }
    staying.insert(staying.begin() + at, moved.begin(), moved.end());
    Names.Clear();
    for (int i = 0; i < count; ++i) {
        const TEntry& e = staying[static_cast<size_t>(i)];
        Names.Add(e.Name);
        if (i < Durations.Count()) {
            Durations.Put(i, e.Duration);
        }
    }
    Names.SetItemIndex(at);
    for (int i = at; i < at + static_cast<int>(moved.size()); ++i) {
        Names.SetSelected(i, true);
    }
}

void ClearFrameList(TListBox& Names, TIntegerList& Durations) {
    Durations.Clear();
    Names.Clear();
}
