// Whether the batch builder's output can be created, asked before any frame is read.
#pragma once

#include <string>

// The system's reason why path cannot be created or replaced ("No such file or directory",
// "Is a directory", "Permission denied"), or empty when it can. Leaves no trace: an existing
// file is opened without being changed; a new name is created and removed again.
std::string WhyNotCreatable(const std::string& path);
