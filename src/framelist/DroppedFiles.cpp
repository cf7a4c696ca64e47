#include "framelist/DroppedFiles.h"

#include <string>
#include <vector>

#include "controls/DropFiles.h"
#include "display/BitmapTest.h"
#include "display/ListBox.h"
#include "framelist/FrameDocument.h"
#include "framelist/RefusedNames.h"

namespace {

// Every name the list can hold has a duration.
static_assert(TListBox::MaxItems <= TIntegerList::MaxValues);
static_assert(TListBox::MaxItems == TFrameDocument::MaxNames);

// The names the drop adds, gathered first so that they go in as one step.
void TakeFiles(uint16_t hDrop, int room, std::vector<std::string>& names, TRefusedNames& refused) {
    const int count = DragQueryFileCount(hDrop);
    for (int i = 0; i < count; ++i) {
        if (refused.Refusing()) {
            refused.Add(static_cast<size_t>(count - i));
            return;
        }
        std::string name = DragQueryFile(hDrop, i);
        if (name.size() >= MaxDroppedNameLength || !IsLoadableBitmap(name)) {
            continue;
        }
        if (static_cast<int>(names.size()) >= room) {
            refused.Add(static_cast<size_t>(count - i));
            return;
        }
        names.push_back(std::move(name));
    }
}

} // namespace

void AppendDroppedFiles(uint16_t HDrop, TFrameDocument& Document, TRefusedNames& Refused,
                        const std::string& Caption) {
    std::vector<std::string> names;
    const auto append = [&] {
        DragFinish(HDrop);
        Document.Append(names, Caption, TDurationRule::OnePerName);
    };
    try {
        TakeFiles(HDrop, TFrameDocument::MaxNames - Document.Count(), names, Refused);
    } catch (...) {
        append(); // what was taken before the failure stays
        throw;
    }
    append();
}

void AppendDroppedFiles(uint16_t HDrop, TFrameDocument& Document, const std::string& Caption) {
    TRefusedNames refused;
    AppendDroppedFiles(HDrop, Document, refused, Caption);
    refused.Report();
}
