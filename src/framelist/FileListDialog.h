// The file dialogs of the File menu's list commands, OpenDialog and SaveListDialog. Each is a
// child object of the window it belongs to and keeps the last name chosen for its next use,
// as the platform's dialogs do.
#pragma once

#include <QObject>
#include <string>

#include "common/Dialogs.h"

// Both dialogs offer these, the first entry chosen.
inline constexpr char FileListFilter[] =
    "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";

class TFileListDialog : public QObject {
    Q_OBJECT

public:
    enum TKind { dkOpen, dkSave };

    // No default extension and no options: any name is accepted as typed, and saving over an
    // existing file asks nothing.
    TFileListDialog(TKind Kind, const char* Name, QObject* Owner);

    // Shows the dialog through the dialog service. True, with FileName the chosen path, when
    // the user chose a file; false, FileName unchanged, when the user cancelled.
    bool Execute();

    TKind Kind;
    TFileDialogOptions Options;
    std::string FileName;
};

// The owner's dialog of that kind, made on first use.
TFileListDialog& OpenDialogOf(QObject& Owner);
TFileListDialog& SaveListDialogOf(QObject& Owner);
