// What a command line asks of flickwright-build, found out without doing any of it: the options
// parsed, the FILEs read (frames are only named, never opened), and every file the run would
// write checked against what it reads. Nothing is written, so the fuzz target runs this alone,
// except with --split: the animations' pictures, once nothing found so far refuses the run.
#pragma once

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "framelist/Project.h"
#include "framelist/SplitAnimations.h"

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
    // Takes back the pictures a split wrote (and its folder, when it made it) if the run is
    // refused before the build starts.
    TSplitUndo Split;
};

// The plan of Arguments (the first is the program's name); a list on standard input is read
// from StandardInput. Exit statuses as RunBatchBuild gives them.
TBatchPlan PlanBatchBuild(const std::vector<std::string>& Arguments,
                          const TTextReader& StandardInput = ReadStandardInput);

// What an exception says on the command line: a file that cannot be read is named with the
// system's reason, as command-line tools do; anything else says the program's own message.
std::string CommandLineReport(const class Exception& e);

// What the run says when its output cannot be created, for the system's reason why.
std::string NotCreatableText(const std::string& output, const std::string& why);

inline constexpr char ProgramName[] = "flickwright-build";
