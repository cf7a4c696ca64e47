// Whether a name from a file list names a file that may become a frame.
#pragma once

#include <string>

// True when a normal file of that name exists: a regular file (a link counts as what it names)
// whose own name does not start with a dot, the mark of a hidden file here. Directories,
// devices, FIFOs, sockets and hidden files do not count. A relative name is taken against the
// current directory.
bool NormalFileExists(const std::string& FileName);
