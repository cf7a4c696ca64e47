// Import Frames: an animated GIF, APNG or WebP, or a movie, chosen in a file dialog becomes its
// pictures, written once as PNG files into a folder beside the project (beside the output file
// while no project is open), each entry held for its picture's time at the list's rate.
#include "app/Fu1.h"
#include "app/Settings.h"
#include "common/Dialogs.h"
#include "common/Exceptions.h"
#include "common/ShownName.h"
#include "display/ListBox.h"
#include "framelist/SplitAnimations.h"
#include "image/AnimationFrames.h"
#include "image/ImageReader.h"

namespace {

constexpr char AnimationFilesFilter[] =
    "Animations and movies|*.gif;*.png;*.apng;*.webp;*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.avi;"
    "*.mpg;*.mpeg;*.ts|All files (*.*)|*.*";

// The split of one animation; one that fails part way (a damaged file, a full disk) takes back
// the pictures it wrote, and the folder when it made it, so a failed import leaves nothing.
TSplitResult SplitUndone(const std::string& FileName, const TSplitRequest& Request) {
    const TSplitUndo undo(Request.Folder);
    try {
        return SplitAnimations({{FileName, 1}}, Request);
    } catch (...) {
        undo.Undo();
        throw;
    }
}

} // namespace

std::string TAVIListWnd::ImportFramesFolder(const std::string& Animation) const {
    if (!ProjectFile.empty()) {
        return SplitFolderFor(ProjectFile);
    }
    // With no output either, beside the animation itself.
    const std::string& output = Document.OutputFile();
    return SplitFolderFor(output.empty() ? Animation : output);
}

void TAVIListWnd::ImportFrames(const std::string& FileName) {
    const TAnimationKind kind = FindAnimationKind(FileName, true); // EFOpenError: unreadable
    if (kind == TAnimationKind::Still) {
        Dialogs().ShowMessage(
            ShownName(FileName) +
                (IsImageFile(FileName)
                     ? " holds a single picture, no animation: nothing was imported (Add Images "
                       "adds it as a frame)."
                     : " is no animation or movie this program can read: nothing was imported."),
            "Import Frames");
        return;
    }
    StoreFields(); // the holds are periods at the rate the box shows, the output its file
    TSplitRequest request;
    request.Split = true;
    request.Rate = Document.Rate();
    request.Folder = ImportFramesFolder(FileName);
    request.KeepExisting = true;
    request.Most = static_cast<std::size_t>(TFrameDocument::MaxNames - Document.Count());
    const TSplitResult split = SplitUndone(FileName, request);
    if (split.TooMany) {
        Dialogs().ShowMessage(ShownName(FileName) + " holds more pictures than the list has room "
                                                    "for: nothing was imported.",
                              "Import Frames");
        return;
    }
    std::vector<std::string> names;
    std::vector<int32_t> holds;
    for (const TProjectFrame& f : split.Frames) {
        names.push_back(f.File);
        holds.push_back(f.Duration);
    }
    Document.Append(names, "Import Frames", TDurationRule::Given, holds);
    Listbox1->Invalidate();
    std::string note = std::to_string(names.size()) +
                       (names.size() == 1 ? " picture" : " pictures") + " of " +
                       ShownName(FileName) + " imported into " + ShownName(request.Folder) + ".";
    for (const auto& [animation, n] : split.LeftOut) {
        note += " " + LeftOutNote(n, request.Rate);
    }
    ShowListNote(note);
}

void TAVIListWnd::ImportFrames1Click(QObject*) {
    TFileDialogOptions options;
    options.Title = "Import Frames";
    options.Filter = AnimationFilesFilter;
    std::string fileName;
    const TRememberedFolder folder("ImportFramesDialog", options, fileName);
    if (!Dialogs().OpenFile(options, fileName)) {
        return;
    }
    ImportFrames(fileName);
}
