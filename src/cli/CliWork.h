// The work a command line describes, as a project: the frames of its FILEs in order (bitmaps,
// file lists, projects, concat scripts) with their durations, and the frame rate, output and
// compressor of the first project among them, each replaced by what the options give, and its
// Options switches, the constant-rate one set on by --constant-rate, and its size, replaced by
// the size and the fit the options give. The output stays empty when neither names one (a
// build then takes the default). A FILE that is a folder brings its
// images (FolderImages: never the run's outputs), the others named in a note; --sort then orders
// all the frames, each with its own duration, before --durations counts positions. --reverse and
// --bounce set their switches, which the build applies (PlayedFrames).
#pragma once

#include "cli/CliOptions.h"
#include "framelist/BuildInputs.h"
#include "framelist/Project.h"

struct TCommandLineWork {
    TProject Work;
    TBuildInputs Inputs;            // its frames, and the lists, scripts and projects read for them
    std::vector<std::string> Notes; // what the folders left out, the numbers a series lacks
    // With --split, until SplitCommandLineWork: the animations are still frames of their own,
    // no picture is written yet, and the frames' durations and series notes are still to come.
    bool SplitPending = false;
    std::string SplitFolder; // where the split's pictures go
    std::vector<bool> Timed; // whether each frame's duration came from its FILE
};

// Durations: --durations by position, then -d when given, then the FILE's own (projects and
// concat scripts), then 1. A concat script's seconds count at the rate in force: -r, else the
// first project's, else 8. A list on standard input ("-") is read from StandardInput. Raises
// what the readers raise (EFOpenError, EProjectError, EConcatError, the file-list reader's
// errors), and Exception when the FILEs bring more frames than a list holds (MaxProjectFrames),
// as soon as the first one too many is read.
// Nothing is written: with --split the work waits for SplitCommandLineWork, so that what could
// refuse the run is found before a picture is written.
TCommandLineWork ReadCommandLineWork(const TCliOptions& Options,
                                     const TTextReader& StandardInput = ReadStandardInput);
// With --split: each animation among the frames becomes its pictures, written into
// Work.SplitFolder, and the work is completed. Raises what the split raises, and Exception
// when the pictures would make more frames than a list holds. Does nothing otherwise.
void SplitCommandLineWork(const TCliOptions& Options, TCommandLineWork& Work);

// Options whose compression is the work's where the command line gives none.
TCliOptions WithWorkCompression(TCliOptions Options, const TProjectCompression& Compression);

// Whether the work is built at a constant rate: its constant-rate switch, off when unnamed.
bool WorkConstantRate(const TProject& Work);
// Whether the work holds its last frame until the sound ends.
bool WorkHoldsToSound(const TProject& Work);
