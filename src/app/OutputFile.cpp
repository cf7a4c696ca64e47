#include "app/OutputFile.h"

#include "common/Dialogs.h"

bool ChooseOutputFile(std::string& FileName) {
    TFileDialogOptions options;
    options.Title = "Choosing a File Name";
    options.OverwritePrompt = true;
    std::string chosen = "*.AVI";
    if (!Dialogs().SaveFile(options, chosen)) {
        return false;
    }
    FileName = chosen;
    return true;
}
