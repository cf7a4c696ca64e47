// Whether the batch builder's output can be created, asked before any frame is read.
#pragma once

#include <string>

// The system's reason why path cannot be created or replaced ("No such file or directory",
// "Is a directory", "Permission denied"), or empty when it can. Leaves no trace: an existing
// file is opened without being changed; for a new name the folder is asked for a file of no
// name (TReplacement), so that nothing appears at the name meanwhile.
std::string WhyNotCreatable(const std::string& path);
