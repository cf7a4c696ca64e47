// TQtDialogs: the dialog service on Qt's message boxes and file dialogs. main() installs it.
#pragma once

#include <QMessageBox>

#include "common/Dialogs.h"

// A plain message box centred on the screen by its own final size, frame included (a box
// without a parent is otherwise placed by its size before its text was laid out).
class TScreenCentredBox : public QMessageBox {
    Q_OBJECT

public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Centre();
};

class TQtDialogs : public TDialogService {
public:
    void ShowMessage(const std::string& Text, const std::string& Caption = {}) override;
    TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, unsigned Buttons) override;
    bool OpenFile(const TFileDialogOptions& Options, std::string& FileName) override;
    bool SaveFile(const TFileDialogOptions& Options, std::string& FileName) override;
    // Qt's own dialog, so that a folder selected and opened is taken, not entered.
    bool OpenFiles(const TFileDialogOptions& Options, std::vector<std::string>& FileNames) override;
};
