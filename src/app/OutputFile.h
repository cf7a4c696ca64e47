// The output file name: where it starts, and choosing a new one in the save dialog.
#pragma once

#include <string>

#include "common/OutputFile.h"

class QLineEdit;

// What the save dialog offers: one entry for each kind of movie the program writes, in the order
// of the kinds' table (AVI, as "*.AVI", first), then every file.
std::string MovieFilesFilter();

// Asks for a file name in the save dialog "Choosing a File Name", opened on "*.AVI" and asking
// before an existing file is taken. True with FileName the path exactly as chosen (no
// extension added); false, FileName unchanged, when the user cancels.
bool ChooseOutputFile(std::string& FileName);

// The output box holds a name as text; these keep the bytes of one set in it, UTF-8 or not,
// for as long as its text is not edited (an edited box gives its text in the system's
// encoding).
void SetOutputText(QLineEdit& Box, const std::string& FileName);
std::string OutputText(const QLineEdit& Box);
