/*
 * Copies the whole list, names and durations, before and after a change and pushes both copies
 * onto Wnd.History; Undo and Redo put a stored copy back. Each path ends in RefreshHistoryItems,
 * so the menu items and the title follow the history.
 */
#include "app/ListHistory.h"

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/ProjectCommands.h"
#include "display/ListBox.h"

TFrameListState FrameListState(const TAVIListWnd& Wnd) {
    TFrameListState state;
    state.Names.reserve(static_cast<size_t>(Wnd.Listbox1->Count()));
    for (int i = 0; i < Wnd.Listbox1->Count(); ++i) {
        state.Names.push_back(Wnd.Listbox1->Item(i));
    }
    state.Durations.reserve(static_cast<size_t>(Wnd.FlipDurations.Count()));
    for (int i = 0; i < Wnd.FlipDurations.Count(); ++i) {
        state.Durations.push_back(Wnd.FlipDurations[i]);
    }
    return state;
}

// Writes to the list directly and not through RecordListChange, so an undo or redo adds no step of
// its own.
void PutFrameListState(TAVIListWnd& Wnd, const TFrameListState& State) {
    Wnd.Listbox1->Clear();
    for (const std::string& name : State.Names) {
        Wnd.Listbox1->Add(name);
    }
    Wnd.FlipDurations.Clear();
    for (int32_t d : State.Durations) {
        Wnd.FlipDurations.Add(d);
    }
}

void RecordListChange(TAVIListWnd& Wnd, const char* Caption, const std::function<void()>& Change,
                      int MergeKey) {
    TFrameListState before = FrameListState(Wnd);
    // Moves before away, so it may run only once per call.
    const auto record = [&] {
        Wnd.History.Push(Caption, std::move(before), FrameListState(Wnd), MergeKey);
        RefreshHistoryItems(Wnd);
    };
    try {
        Change();
    } catch (...) {
        record();
        throw;
    }
    // Stands outside the try block: if recording itself threw in there, the catch would record a
    // second time with an emptied before.
    record();
}

void UndoListChange(TAVIListWnd& Wnd) {
    if (Wnd.History.CanUndo()) {
        PutFrameListState(Wnd, Wnd.History.Undo());
    }
    RefreshHistoryItems(Wnd);
}

void RedoListChange(TAVIListWnd& Wnd) {
    if (Wnd.History.CanRedo()) {
        PutFrameListState(Wnd, Wnd.History.Redo());
    }
    RefreshHistoryItems(Wnd);
}

// An empty caption means there is no step, so a step recorded with an empty Caption would leave
// its item greyed.
void RefreshHistoryItems(TAVIListWnd& Wnd) {
    const std::string undo = Wnd.History.UndoCaption();
    const std::string redo = Wnd.History.RedoCaption();
    Wnd.Undo1->SetCaption(undo.empty() ? "Undo" : "Undo " + undo);
    Wnd.Undo1->Action()->setEnabled(!undo.empty());
    Wnd.Redo1->SetCaption(redo.empty() ? "Redo" : "Redo " + redo);
    Wnd.Redo1->Action()->setEnabled(!redo.empty());
    UpdateWindowTitle(Wnd);
}
