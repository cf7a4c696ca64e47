#include "app/OutputFile.h"

#include "app/Settings.h"
#include "common/Dialogs.h"

bool ChooseOutputFile(std::string& FileName) {
    TFileDialogOptions options;
    options.Title = "Choosing a File Name";
    options.OverwritePrompt = true;
    std::string chosen = "*.AVI";
    const TRememberedFolder folder("SaveDialog", options, chosen);
    if (!Dialogs().SaveFile(options, chosen)) {
        return false;
    }
    FileName = chosen;
    return true;
}
