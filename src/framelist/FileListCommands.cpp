/*
 * Connects the file dialogs, the file-list reader and writer, and the frame list. Saving collects
 * the names and writes them in one call. Opening passes each line through AppendListedFile into
 * the names, then lets ApplyFillRule top up the durations.
 */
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
        // This comes before the file is read, so a failed read leaves the names empty. Any answer
        // but No appends.
        Names.Clear();
    }
    AppendFileList(Dialog.FileName, Names, Durations);
}

void AppendFileList(const std::string& FileName, TListBox& Names, TIntegerList& Durations) {
    // Each line is checked and appended as it is read, so a huge list is never held whole.
    try {
        ForEachFileListLine(FileName, [&](std::string&& line) { AppendListedFile(line, Names); });
    } catch (...) {
        ApplyFillRule(Names, Durations);
        throw;
    }
    ApplyFillRule(Names, Durations);
}

void AppendListedFile(const std::string& Line, TListBox& Names) {
    // The order matters: a missing file is skipped here before it reaches the bitmap test, which
    // raises for a file it cannot open.
    if (NormalFileExists(Line) && IsLoadableBitmap(Line)) {
        Names.Add(Line);
    }
}
