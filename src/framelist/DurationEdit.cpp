#include "framelist/DurationEdit.h"

#include "common/Exceptions.h"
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
    try {
        Durations.Put(current, Spin.Value());
    } catch (const EConvertError&) {
        Spin.SetValue(1);
    }
}
