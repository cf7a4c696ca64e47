// Where a build goes when nobody said otherwise.
#pragma once

#include <string>

// "C:\Temp.AVI" on Windows; elsewhere Temp.AVI in the system's temporary folder, since a drive
// path would name a file in the working directory there. The window's FileEdit starts with it
// and the batch builder writes to it without -o.
std::string DefaultOutputFile();
