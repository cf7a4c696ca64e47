// The Edit menu's commands over the frame list: the names are the items of a TListBox, the
// durations a TIntegerList by position, and the cut buffer the program's own list of names.
//
// Durations belong to positions: no command here moves or removes one, and only
// ClearFrameList shortens the list. Commands that add names without durations end with the
// fill rule, also when the list refuses a name part way. Selecting an item from here raises no
// click event, so the preview and the duration box keep what they show. A command with nothing
// to act on does nothing.
#pragma once

#include <string>
#include <vector>

#include "framelist/NameOrder.h" // NameLess, the order SortNames uses

class TIntegerList;
class TListBox;

using TFrameClipboard = std::vector<std::string>;

// While Durations has fewer entries than Names has items, appends the duration 1.
void ApplyFillRule(const TListBox& Names, TIntegerList& Durations);

// Deletes the selected items. Then, unless the highest selected index was 0 or the list is
// empty, selects the item now at that index (or the last item when the index is past the end).
void RemoveSelectedNames(TListBox& Names);
// Replaces the buffer with the selected names in list order; an empty list keeps the buffer.
void CopySelectedNames(const TListBox& Names, TFrameClipboard& Clipboard);
// CopySelectedNames, then RemoveSelectedNames; an empty list keeps the buffer.
void CutSelectedNames(TListBox& Names, TFrameClipboard& Clipboard);

// Inserts the buffer before the lowest selected item; appends it when nothing is selected or
// only the last item is the lowest selected. Selected items stay selected, pasted ones are not.
void PasteAtSelection(TListBox& Names, TIntegerList& Durations, const TFrameClipboard& Clipboard);
// Appends the buffer after the last item.
void PasteAtEnd(TListBox& Names, TIntegerList& Durations, const TFrameClipboard& Clipboard);
// Inserts the buffer before the first item.
void PasteAtBeginning(TListBox& Names, TIntegerList& Durations, const TFrameClipboard& Clipboard);

// Puts the names in ascending order, byte by byte with the ASCII letters folded to lower case,
// so letters compare without regard to case and other bytes (punctuation, digits, the bytes of
// UTF-8 sequences) by value. The sort is stable: names that compare equal keep their earlier
// order. The list is rebuilt: afterwards no item is selected and none is current.
void SortNames(TListBox& Names);

// Moves the items at Rows (ascending, each once) to stand together, in their order, before the
// item that was at Before (Count: after the last), each taking its duration along: unlike the
// other commands, a move by dragging carries the frames' holds. The moved items end up
// selected, the first of them current.
void MoveEntries(TListBox& Names, TIntegerList& Durations, const std::vector<int>& Rows,
                 int Before);

// Empties the durations and the names.
void ClearFrameList(TListBox& Names, TIntegerList& Durations);
