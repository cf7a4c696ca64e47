// Writing the duration box's value back to the frame list.
#pragma once

class TASpinEdit;
class TIntegerList;
class TListBox;

// Stores Spin's value as the duration of Names' current entry; nothing happens when no item is
// selected or none is current. Only the current entry changes, even with several items
// selected. A text that is not a whole number within the box's range stores nothing: the entry
// keeps its last value until the box holds one (it brings its text into range when it loses
// the focus).
void StoreCurrentDuration(const TListBox& Names, TIntegerList& Durations, TASpinEdit& Spin);
