// What a command line asks of flickwright-build, found out without doing any of it: the options
// parsed, the FILEs read (frames are only named, never opened), and every file the run would
// write checked against what it reads. Nothing is written, so the fuzz target runs this alone.
#pragma once

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "framelist/Project.h"

struct TBatchPlan {
    // Set when the run ends here, with this exit status, after Out (help, version, the
    // compressors) on standard output and Err on standard error.
    bool Done = false;
    int Status = 0;
    std::string Out;
    std::string Err;

    TCliOptions Options; // the compression the work's where the command line gives none
    TProject Work;
    std::string Output;             // the movie to build
    bool Build = false;             // whether to build it (else only the saves)
    std::vector<std::string> Notes; // options that change nothing, shown unless quiet
};

// The plan of Arguments (the first is the program's name); a list on standard input is read
// from StandardInput. Exit statuses as RunBatchBuild gives them.
TBatchPlan PlanBatchBuild(const std::vector<std::string>& Arguments,
                          const TTextReader& StandardInput = ReadStandardInput);

// What an exception says on the command line: a file that cannot be read is named with the
// system's reason, as command-line tools do; anything else says the program's own message.
std::string CommandLineReport(const class Exception& e);

inline constexpr char ProgramName[] = "flickwright-build";
