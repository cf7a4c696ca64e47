#include "framelist/FileListCommands.h"

#include "common/Dialogs.h"
#include "display/BitmapTest.h"
#include "display/ListBox.h"
#include "framelist/EditCommands.h"
#include "framelist/FileList.h"
#include "framelist/FileListDialog.h"
#include "framelist/FileListWriter.h"
#include "framelist/IntList.h"
#include "framelist/NormalFile.h"

void SaveFileListCommand(TFileListDialog& Dialog, const TListBox& Names) {
    if (!Dialog.Execute()) {
        return;
    }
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
    std::vector<std::string> lines;
    try {
        lines = ReadFileList(Dialog.FileName);
    } catch (...) {
        ApplyFillRule(Names, Durations);
        throw;
    }
    AppendListedFiles(lines, Names, Durations);
}

void AppendListedFiles(const std::vector<std::string>& Lines, TListBox& Names,
                       TIntegerList& Durations) {
    try {
        for (const std::string& line : Lines) {
            if (NormalFileExists(line) && IsLoadableBitmap(line)) {
                Names.Add(line);
            }
        }
    } catch (...) {
        ApplyFillRule(Names, Durations);
        throw;
    }
    ApplyFillRule(Names, Durations);
}
