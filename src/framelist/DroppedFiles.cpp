#include "framelist/DroppedFiles.h"

#include <string>

#include "controls/DropFiles.h"
#include "display/BitmapTest.h"
#include "display/ListBox.h"
#include "framelist/IntList.h"

namespace {

// Every name the list can hold has a duration.
static_assert(TListBox::MaxItems <= TIntegerList::MaxValues);

void AppendFiles(uint16_t hDrop, TListBox& names, TIntegerList& durations) {
    const int count = DragQueryFileCount(hDrop);
    for (int i = 0; i < count; ++i) {
        const std::string name = DragQueryFile(hDrop, i);
        if (name.size() >= MaxDroppedNameLength || !IsLoadableBitmap(name)) {
            continue;
        }
        names.Add(name);
        // A full duration list is all leftovers past the last name: a 1 appended there would
        // stand at a position no frame can reach, and the list would refuse it.
        if (durations.Count() < TIntegerList::MaxValues) {
            durations.Add(1);
        }
    }
}

} // namespace

void AppendDroppedFiles(uint16_t HDrop, TListBox& Names, TIntegerList& Durations) {
    try {
        AppendFiles(HDrop, Names, Durations);
    } catch (...) {
        DragFinish(HDrop);
        throw;
    }
    DragFinish(HDrop);
}
