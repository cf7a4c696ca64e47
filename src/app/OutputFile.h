// The output file name: where it starts, and choosing a new one in the save dialog.
#pragma once

#include <string>

// "C:\Temp.AVI" on Windows; elsewhere Temp.AVI in the system's temporary folder, since a
// drive path would name a file in the working directory there.
std::string DefaultOutputFile();

// Asks for a file name in the save dialog "Choosing a File Name", opened on "*.AVI" and asking
// before an existing file is taken. True with FileName the path exactly as chosen (no
// extension added); false, FileName unchanged, when the user cancels.
bool ChooseOutputFile(std::string& FileName);
