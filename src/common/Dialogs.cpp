/*
 * Holds the program-wide pointer to the dialog service in force, which starts at a built-in stderr
 * service and returns to it on null, so that Dialogs() always has an object to refer to.
 */
#include "common/Dialogs.h"

#include <cstdio>

namespace {

class TStderrDialogs : public TDialogService {
public:
    void ShowMessage(const std::string& Text, const std::string&) override {
        std::fprintf(stderr, "%s\n", Text.c_str());
    }
    TModalResult MessageDlg(const std::string& Text, TMsgDlgType, unsigned) override {
        std::fprintf(stderr, "%s\n", Text.c_str());
        // Returned even when Buttons has no mbCancel, so callers must cope with it.
        return mrCancel;
    }
    bool OpenFile(const TFileDialogOptions&, std::string&) override { return false; }
    bool SaveFile(const TFileDialogOptions&, std::string&) override { return false; }
};

TStderrDialogs stderrDialogs;
TDialogService* current = &stderrDialogs;

} // namespace

bool TDialogService::OpenFiles(const TFileDialogOptions& Options,
                               std::vector<std::string>& FileNames) {
    // A separate name keeps FileNames untouched on cancel; the dialog opens with no name.
    std::string name;
    if (!OpenFile(Options, name)) {
        return false;
    }
    FileNames = {name};
    return true;
}

TDialogService& Dialogs() {
    return *current;
}

void SetDialogs(TDialogService* Service) {
    current = Service ? Service : &stderrDialogs;
}
