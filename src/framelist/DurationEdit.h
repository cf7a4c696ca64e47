// Writing the duration box's value back to the frame list.
#pragma once

class TASpinEdit;
class TIntegerList;
class TListBox;

// Stores Spin's value, as it reads, as the duration of Names' current entry; nothing happens
// when no item is selected or none is current. Only the current entry changes, even with
// several items selected, and the value is not brought into the box's range. When the value
// cannot be read (EConvertError) the box is set to 1, and its change event stores that.
void StoreCurrentDuration(const TListBox& Names, TIntegerList& Durations, TASpinEdit& Spin);
