// The About box: a plain message box with one OK button, captioned with the program's file
// name, naming the program.
#pragma once

#include <string>

// The text the About box shows.
std::string AboutText();
// The program's file name, without its folder.
std::string ProgramFileName();
// Shows the About box through the dialog service; returns when the user closes it.
void ShowAboutBox();
