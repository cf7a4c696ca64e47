// flickwright-build from arguments to exit status: 0 when the file was built without a message
// or error, 1 when the build reported anything (the file then holds what could be written),
// 2 for a command line that cannot be used, 130 when interrupted (the file is completed with
// the frames written so far).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Arguments are the bytes the program was given, its name first.
int RunBatchBuild(const std::vector<std::string>& arguments, FILE* out, FILE* err,
                  bool errIsTerminal);
