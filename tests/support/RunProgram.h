// Runs a program as a child process and collects what it says, for the tests of the installed
// and built programs.
#pragma once

#include <string>
#include <vector>

struct TRun {
    int status = -1; // the exit status, 1000 + the signal when killed, -1 when it did not start
    std::string out;
    std::string err;
};

struct TRunInput {
    std::string stdinText;             // what the program reads on standard input
    std::string folder;                // its working folder (empty: this one)
    std::vector<std::string> dropVars; // environment variables it does not get
};

TRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                const TRunInput& input = {});
