// The output file name: where it starts, and choosing a new one in the save dialog.
#pragma once

#include <string>

#include "common/OutputFile.h"

// Asks for a file name in the save dialog "Choosing a File Name", opened on "*.AVI" and asking
// before an existing file is taken. True with FileName the path exactly as chosen (no
// extension added); false, FileName unchanged, when the user cancels.
bool ChooseOutputFile(std::string& FileName);
