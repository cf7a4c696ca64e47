// What the program's command line names opens in the main window: a project, file lists, and
// images appended as a drop would append them.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

class TAVIListWnd;

// The files among the program's arguments (the first is the program): options are left out,
// except that everything after "--" is a file.
std::vector<std::string> CommandLineFiles(const QStringList& Arguments);

// Opens Files in the window, as the start of its work (nothing to undo, nothing unsaved). The
// first project (.flickwright) opens first, whatever its place; file lists (.lst, .txt) and
// concat scripts append their frames; any other file is appended as a dropped one, so a file
// the bitmap test refuses is skipped without a word. A file that fails is reported and the
// others still open.
void OpenCommandLine(TAVIListWnd& Wnd, const std::vector<std::string>& Files);
