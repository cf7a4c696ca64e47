/*
 * Pairs a fixed text with a caption taken from the running executable's path, so a renamed program
 * shows its new name there.
 */
#include "app/About.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "common/Dialogs.h"

std::string AboutText() {
    return "Flickwright\n"
           "\n"
           "Builds a video from a list of still images.";
}

std::string ProgramFileName() {
    return QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
        .toStdString();
}

void ShowAboutBox() {
    Dialogs().ShowMessage(AboutText(), ProgramFileName());
}
