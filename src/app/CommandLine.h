// What the program's command line names opens in the main window: a project, file lists, and
// images appended as a drop would append them.
#pragma once

#include <string>
#include <vector>

// The files among the program's arguments (the first is the program), as the bytes they were
// given: options are left out, except that everything after "--" is a file.
std::vector<std::string> CommandLineFiles(const std::vector<std::string>& Arguments);

// TAVIListWnd::OpenCommandLine (defined with these) opens Files in the window, as the start of
// its work (nothing to undo, nothing unsaved). The
// first project (.flickwright) opens first, whatever its place; file lists (.lst, .txt) and
// concat scripts append their frames; any other file is appended as a dropped one, so a file
// the bitmap test refuses is skipped without a word. A file that fails is reported and the
// others still open. Once the list is full, the names left (images, and the names in lists
// and scripts) are counted instead of appended, and one message at the end gives their number.
