#include "framelist/DurationEdit.h"

#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "framelist/IntList.h"

void StoreCurrentDuration(const TListBox& Names, TIntegerList& Durations, TASpinEdit& Spin) {
    if (Names.SelCount() == 0) {
        return;
    }
    const int current = Names.ItemIndex();
    if (current == -1) {
        return;
    }
    // Only a whole number within the box's range is a duration: while "0", "" or "abc" stands
    // in the box, the entry keeps the value stored last, so a build never sees one below 1.
    bool isNumber = false;
    const qlonglong value = Spin.Text().trimmed().toLongLong(&isNumber);
    if (!isNumber || value < Spin.MinValue() || value > Spin.MaxValue()) {
        return;
    }
    Durations.Put(current, static_cast<int32_t>(value));
}
