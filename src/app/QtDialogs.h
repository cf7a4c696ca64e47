// TQtDialogs: the dialog service on Qt's message boxes and file dialogs. main() installs it.
#pragma once

#include "common/Dialogs.h"

class TQtDialogs : public TDialogService {
public:
    void ShowMessage(const std::string& Text, const std::string& Caption = {}) override;
    TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, unsigned Buttons) override;
    bool OpenFile(const TFileDialogOptions& Options, std::string& FileName) override;
    bool SaveFile(const TFileDialogOptions& Options, std::string& FileName) override;
};
