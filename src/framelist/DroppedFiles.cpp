#include "framelist/DroppedFiles.h"

#include <string>

#include "controls/DropFiles.h"
#include "display/BitmapTest.h"
#include "display/ListBox.h"
#include "framelist/IntList.h"
#include "framelist/RefusedNames.h"

namespace {

// Every name the list can hold has a duration.
static_assert(TListBox::MaxItems <= TIntegerList::MaxValues);

void AppendFiles(uint16_t hDrop, TListBox& names, TIntegerList& durations, TRefusedNames& refused) {
    const int count = DragQueryFileCount(hDrop);
    for (int i = 0; i < count; ++i) {
        if (refused.Refusing()) {
            refused.Add(static_cast<size_t>(count - i));
            return;
        }
        const std::string name = DragQueryFile(hDrop, i);
        if (name.size() >= MaxDroppedNameLength || !IsLoadableBitmap(name)) {
            continue;
        }
        if (names.Count() >= TListBox::MaxItems) {
            refused.Add(static_cast<size_t>(count - i));
            return;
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

void AppendDroppedFiles(uint16_t HDrop, TListBox& Names, TIntegerList& Durations,
                        TRefusedNames& Refused) {
    try {
        AppendFiles(HDrop, Names, Durations, Refused);
    } catch (...) {
        DragFinish(HDrop);
        throw;
    }
    DragFinish(HDrop);
}

void AppendDroppedFiles(uint16_t HDrop, TListBox& Names, TIntegerList& Durations) {
    TRefusedNames refused;
    AppendDroppedFiles(HDrop, Names, Durations, refused);
    refused.Report();
}
