// The one way the program asks the user something: message boxes and file dialogs.
// The program installs a Qt implementation at start-up; tests install one that answers in code.
// Widget-free, so core code and every GUI folder can use it.
#pragma once

#include <string>
#include <vector>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message dialog, as a set of bits.
enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbSave = 16,
    mbDiscard = 32
};

// What a modal dialog returned.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
    mrSave = 16,
    mrDiscard = 17
};

struct TFileDialogOptions {
    std::string Title;            // empty: the toolkit's own title
    std::string Filter;           // "File List (*.LST)|*.LST|All Files (*.*)|*.*"; empty: no filter
    int FilterIndex = 1;          // 1-based entry chosen when the dialog opens
    bool OverwritePrompt = false; // save dialogs: ask before accepting an existing file
    std::string InitialDir;       // the folder a name without one is taken in; empty: the current
};

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // A modal box with the text and one OK button; Caption empty means the program's title.
    virtual void ShowMessage(const std::string& Text, const std::string& Caption = {}) = 0;
    // A modal message dialog of the given kind ("Information" caption and icon for
    // mtInformation, ...) with the given buttons; returns the button pressed.
    virtual TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type,
                                    unsigned Buttons) = 0;
    // File dialogs: FileName is the name the dialog opens with, and on success the chosen path,
    // exactly as the dialog gives it. False (FileName unchanged) when the user cancels.
    virtual bool OpenFile(const TFileDialogOptions& Options, std::string& FileName) = 0;
    virtual bool SaveFile(const TFileDialogOptions& Options, std::string& FileName) = 0;
    // An open dialog that takes several files or one folder; false (FileNames unchanged) when
    // the user cancels. Unless a service offers more, it takes the one name OpenFile gives.
    virtual bool OpenFiles(const TFileDialogOptions& Options, std::vector<std::string>& FileNames);
};

// The service in force. Before SetDialogs is called, a service that writes messages to stderr
// and cancels every dialog.
TDialogService& Dialogs();
// Installs a service (not owned); nullptr restores the stderr one.
void SetDialogs(TDialogService* Service);
