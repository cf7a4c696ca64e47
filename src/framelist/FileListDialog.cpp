/*
 * Gives each owner one open and one save dialog, found again by object name, and runs them through
 * the dialog service.
 */
#include "framelist/FileListDialog.h"

namespace {

TFileListDialog& DialogOf(QObject& owner, TFileListDialog::TKind kind, const char* name) {
    auto* dialog =
        owner.findChild<TFileListDialog*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    // With the owner as parent, Qt deletes the dialog along with it, and the next findChild finds
    // it by the name the constructor sets.
    return dialog != nullptr ? *dialog : *new TFileListDialog(kind, name, &owner);
}

} // namespace

TFileListDialog::TFileListDialog(TKind Kind, const char* Name, QObject* Owner)
    : QObject(Owner), Kind(Kind) {
    setObjectName(QString::fromLatin1(Name));
    Options.Filter = FileListFilter;
    Options.FilterIndex = 1;
    Options.OverwritePrompt = false;
}

bool TFileListDialog::Execute() {
    // The service works on a copy that starts at the last choice, so cancelling cannot alter
    // FileName.
    std::string chosen = FileName;
    const bool ok =
        Kind == dkOpen ? Dialogs().OpenFile(Options, chosen) : Dialogs().SaveFile(Options, chosen);
    if (ok) {
        FileName = chosen;
    }
    return ok;
}

TFileListDialog& OpenDialogOf(QObject& Owner) {
    return DialogOf(Owner, TFileListDialog::dkOpen, "OpenDialog");
}

TFileListDialog& SaveListDialogOf(QObject& Owner) {
    return DialogOf(Owner, TFileListDialog::dkSave, "SaveListDialog");
}
