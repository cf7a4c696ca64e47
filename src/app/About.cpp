#include "app/About.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "common/Dialogs.h"

std::string AboutText() {
    return "Flickwright\n"
           "\n"
           "Builds an AVI video from a list of bitmap files.";
}

std::string ProgramFileName() {
    return QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
        .toStdString();
}

void ShowAboutBox() {
    Dialogs().ShowMessage(AboutText(), ProgramFileName());
}
