#include "framelist/FileListCommands.h"

#include <functional>

#include "common/Dialogs.h"
#include "display/BitmapTest.h"
#include "display/ListBox.h"
#include "framelist/EditCommands.h"
#include "framelist/FileList.h"
#include "framelist/FileListDialog.h"
#include "framelist/FileListWriter.h"
#include "framelist/IntList.h"
#include "framelist/NormalFile.h"
#include "framelist/OwnFrames.h"
#include "framelist/RefusedNames.h"

void SaveFileListCommand(TFileListDialog& Dialog, const TListBox& Names) {
    if (!Dialog.Execute()) {
        return;
    }
    RefuseSavingOverFrames(Dialog.FileName, Names, "the file list");
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(Names.Count()));
    for (int i = 0; i < Names.Count(); ++i) {
        names.push_back(Names.Item(i));
    }
    SaveFileList(Dialog.FileName, names);
}

void OpenFileListCommand(TFileListDialog& Dialog, TListBox& Names, TIntegerList& Durations) {
    if (!Dialog.Execute()) {
        return;
    }
    if (Names.Count() > 0 &&
        Dialogs().MessageDlg(AppendQuestion, TMsgDlgType::mtInformation, mbYes | mbNo) == mrNo) {
        Names.Clear();
    }
    AppendFileList(Dialog.FileName, Names, Durations);
}

namespace {

bool IsUsableLine(const std::string& line) {
    return NormalFileExists(line) && IsLoadableBitmap(line);
}

// Hands each line to OnLine as it is read, so a huge list is never held whole; the fill rule
// follows whatever happens.
void ReadLinesThenFill(const std::string& fileName, TListBox& names, TIntegerList& durations,
                       const std::function<void(std::string&& Line)>& onLine) {
    try {
        ForEachFileListLine(fileName, onLine);
    } catch (...) {
        ApplyFillRule(names, durations);
        throw;
    }
    ApplyFillRule(names, durations);
}

} // namespace

void AppendFileList(const std::string& FileName, TListBox& Names, TIntegerList& Durations) {
    ReadLinesThenFill(FileName, Names, Durations,
                      [&](std::string&& line) { AppendListedFile(line, Names); });
}

void AppendFileList(const std::string& FileName, TListBox& Names, TIntegerList& Durations,
                    TRefusedNames& Refused) {
    ReadLinesThenFill(FileName, Names, Durations, [&](std::string&& line) {
        if (Refused.Refusing()) {
            Refused.Add(line.empty() ? 0 : 1);
        } else if (IsUsableLine(line)) {
            if (Names.Count() < TListBox::MaxItems) {
                Names.Add(line);
            } else {
                Refused.Add();
            }
        }
    });
}

void AppendListedFile(const std::string& Line, TListBox& Names) {
    if (IsUsableLine(Line)) {
        Names.Add(Line);
    }
}
