/*
 * Turns one drop into a single Append on the document. The dropped names are first gathered in a
 * plain list, folders replaced by their images, and measured against the room the document had at
 * the start; the document itself is untouched until the gathering ends or fails. Whatever finds no
 * room is only counted in the refusal record, which the caller may report.
 */
#include "framelist/DroppedFiles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/ShownName.h"

#include "controls/DropFiles.h"
#include "display/BitmapTest.h"
#include "display/ListBox.h"
#include "framelist/FolderImages.h"
#include "framelist/FrameDocument.h"
#include "framelist/RefusedNames.h"

namespace {

// Every name the list can hold has a duration.
static_assert(TListBox::MaxItems <= TIntegerList::MaxValues);
static_assert(TListBox::MaxItems == TFrameDocument::MaxNames);

bool IsFolder(const std::string& name) {
    // With the error code, a name that cannot be queried counts as no folder instead of throwing,
    // and goes on to the bitmap test.
    std::error_code ec;
    return std::filesystem::is_directory(name, ec);
}

// A folder's images, as many as the list has room for; the others are counted as refused.
void TakeFolder(const std::string& folder, int room, std::vector<std::string>& names,
                TRefusedNames& refused, std::vector<std::string>* notes) {
    const TFolderImages found = FolderImages(folder, false, {}, SIZE_MAX);
    size_t taken = 0;
    for (const std::string& image : found.Images) {
        if (image.size() >= MaxDroppedNameLength) {
            continue;
        }
        if (static_cast<int>(names.size()) >= room) {
            refused.Add(found.Images.size() - taken);
            break;
        }
        names.push_back(image);
        ++taken;
    }
    if (notes != nullptr) {
        if (const std::string note = DroppedFolderNote(folder, found); !note.empty()) {
            notes->push_back(note);
        }
    }
}

// The names the drop adds, gathered first so that they go in as one step.
void TakeFiles(uint16_t hDrop, int room, std::vector<std::string>& names, TRefusedNames& refused,
               std::vector<std::string>* notes) {
    const int count = DragQueryFileCount(hDrop);
    for (int i = 0; i < count; ++i) {
        // A folder that overflowed the room leaves the record refusing, so the entries after it
        // are counted here without being opened.
        if (refused.Refusing()) {
            refused.Add(static_cast<size_t>(count - i));
            return;
        }
        std::string name = DragQueryFile(hDrop, i);
        if (name.size() < MaxDroppedNameLength && IsFolder(name)) {
            TakeFolder(name, room, names, refused, notes);
            continue;
        }
        if (name.size() >= MaxDroppedNameLength || !IsLoadableBitmap(name)) {
            continue;
        }
        // The current file and all behind it count, tested or not: with 5 files and room for 2
        // bitmaps, stopping at i = 2 adds 3.
        if (static_cast<int>(names.size()) >= room) {
            refused.Add(static_cast<size_t>(count - i));
            return;
        }
        names.push_back(std::move(name));
    }
}

} // namespace

std::string DroppedFolderNote(const std::string& Folder, const TFolderImages& Found) {
    std::string text = Found.Images.empty() && !Found.TooMany
                           ? ShownName(Folder) + " holds no images."
                           : std::string();
    const std::string others = OtherFilesNote(Folder, Found);
    text += (text.empty() || others.empty() ? "" : " ") + others;
    if (const size_t n = Found.FoldersLeft; n > 0) {
        // Only the first sentence names the folder: no images and 2 sub-folders, with no other
        // note, end in "It holds 2 sub-folders, not entered."
        text += (text.empty() ? ShownName(Folder) + " holds " : std::string(" It holds ")) +
                std::to_string(n) + (n == 1 ? " sub-folder" : " sub-folders") + ", not entered.";
    }
    return text;
}

void AppendDroppedFiles(uint16_t HDrop, TFrameDocument& Document, TRefusedNames& Refused,
                        const std::string& Caption, std::vector<std::string>* Notes) {
    std::vector<std::string> names;
    const auto append = [&] {
        // The names are already copied out, so the handle is released before Append, which may
        // throw.
        DragFinish(HDrop);
        Document.Append(names, Caption, TDurationRule::OnePerName);
    };
    try {
        TakeFiles(HDrop, TFrameDocument::MaxNames - Document.Count(), names, Refused, Notes);
    } catch (...) {
        append(); // what was taken before the failure stays
        throw;
    }
    // Stands outside the try, so an exception from Append cannot run the lambda again and release
    // the handle twice.
    append();
}

void AppendDroppedFiles(uint16_t HDrop, TFrameDocument& Document, const std::string& Caption,
                        std::vector<std::string>* Notes) {
    TRefusedNames refused;
    AppendDroppedFiles(HDrop, Document, refused, Caption, Notes);
    refused.Report();
}
