// Undo and Redo of the main window's frame list: every command that changes the names or the
// durations runs through RecordListChange, which keeps the states before and after it.
#pragma once

#include <functional>

#include "framelist/UndoStack.h"

class TAVIListWnd;

TFrameListState FrameListState(const TAVIListWnd& Wnd);
// Puts State in place of the list: names, durations, no selection.
void PutFrameListState(TAVIListWnd& Wnd, const TFrameListState& State);

// Runs Change and records what it did under Caption, also when it fails part way (what it did
// stays done, and can be undone). A MergeKey of 0 or more merges with the step before of the
// same key (the duration edits of one entry).
void RecordListChange(TAVIListWnd& Wnd, const char* Caption, const std::function<void()>& Change,
                      int MergeKey = -1);
void UndoListChange(TAVIListWnd& Wnd);
void RedoListChange(TAVIListWnd& Wnd);
// The Undo and Redo items name the step they would take back or replay, and are greyed when
// there is none; the window's title follows the saved state.
void RefreshHistoryItems(TAVIListWnd& Wnd);
