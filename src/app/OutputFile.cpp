#include "app/OutputFile.h"

#include <QDir>
#include <QFile>

#include "common/Dialogs.h"

std::string DefaultOutputFile() {
#ifdef _WIN32
    return "C:\\Temp.AVI";
#else
    return QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("Temp.AVI")))
        .toStdString();
#endif
}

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
