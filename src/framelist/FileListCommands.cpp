/*
 * Saves the frame names to a chosen file list and adds the usable lines of a file list to the
 * document. The open command works through a dialog and puts clearing and appending into one
 * group. AppendFileList takes a file name directly, gathers names while it reads and hands them to
 * the document in one Append.
 */
#include "framelist/FileListCommands.h"

#include "common/Dialogs.h"
#include "display/BitmapTest.h"
#include "framelist/DocumentFiles.h"
#include "framelist/FileList.h"
#include "framelist/FileListDialog.h"
#include "framelist/FileListWriter.h"
#include "framelist/FrameDocument.h"
#include "framelist/NormalFile.h"
#include "framelist/OwnFrames.h"
#include "framelist/RefusedNames.h"

void SaveFileListCommand(TFileListDialog& Dialog, const std::vector<std::string>& Names) {
    if (!Dialog.Execute()) {
        return;
    }
    RefuseSavingOverFrames(Dialog.FileName, Names, "the file list");
    SaveFileList(Dialog.FileName, Names);
}

void OpenFileListCommand(TFileListDialog& Dialog, TFrameDocument& Document,
                         const std::string& Caption) {
    if (!Dialog.Execute()) {
        return;
    }
    // Made after the dialog is accepted, so a cancel opens no group, and alive to the end of the
    // function, so the removal and the append both fall inside it.
    const TDocumentGroup step(Document, Caption);
    if (Document.Count() > 0 &&
        Dialogs().MessageDlg(AppendQuestion, TMsgDlgType::mtInformation, mbYes | mbNo) == mrNo) {
        std::vector<int> all(static_cast<size_t>(Document.Count()));
        for (size_t i = 0; i < all.size(); ++i) {
            all[i] = static_cast<int>(i);
        }
        Document.Remove(all, Caption);
    }
    AppendFileListTo(Document, Dialog.FileName, IsUsableLine, Caption);
}

bool IsUsableLine(const std::string& Line) {
    // The file test comes first, so the bitmap test is not reached for a name that is no normal
    // file.
    return NormalFileExists(Line) && IsLoadableBitmap(Line);
}

void AppendFileList(const std::string& FileName, TFrameDocument& Document, TRefusedNames& Refused) {
    // Measured once, which holds because the document is not touched until append runs. With room
    // for 2 and usable lines a, b and c, names takes a and b, and c is the first one refused.
    const size_t room = static_cast<size_t>(TFrameDocument::MaxNames - Document.Count());
    std::vector<std::string> names;
    const auto append = [&] { Document.Append(names, FileName); };
    try {
        ForEachFileListLine(FileName, [&](std::string&& line) {
            if (Refused.Refusing()) {
                Refused.Add(line.empty() ? 0 : 1);
            } else if (IsUsableLine(line)) {
                if (names.size() < room) {
                    names.push_back(std::move(line));
                } else {
                    Refused.Add();
                }
            }
        });
    } catch (...) {
        append(); // what was read before the failure stays
        throw;
    }
    append();
}
