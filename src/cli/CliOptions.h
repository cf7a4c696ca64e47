// The command line of flickwright-build, parsed with QCommandLineParser.
#pragma once

#include "common/OutputFile.h"
#include "framelist/FileList.h"
#include "framelist/Project.h"

#include <cstdint>
#include <string>
#include <vector>

struct TCliOptions {
    std::string Output;             // the AVI file to write
    int32_t FPS = 8;                // 1..10000
    int32_t Duration = 1;           // every frame's flip duration (1..1000000)
    std::vector<int32_t> Durations; // by position; positions past its end take Duration
    bool Quiet = false;             // no progress
    std::string Format;             // the movie kind by name; empty: by the output's extension
    int32_t Loop = 0;               // plays of an animation, 0 forever
    bool LoopGiven = false;         // whether --loop was given
    bool ConstantRate = false;      // every period stored, holds as copies (else: the project's)
    int32_t Jobs = 0;               // worker threads of a compressed build; 0: one per core
    // With a compressor (its code or name, see --list-compressors) the build is compressed,
    // starting from the window's presets; the values below replace the presets when given.
    std::string Compressor;
    int32_t Quality = -1;            // 0..10000
    int32_t KeyFrameEvery = -1;      // 0 (the compressor's default) ..1000000
    int32_t DataRate = -1;           // KB per second, 0 (none) .. 4194303
    std::vector<std::string> Inputs; // bitmaps, file lists, projects, concat scripts, in order
    // Which of the above the command line gave (they then win over a project's).
    bool OutputGiven = false;
    bool FPSGiven = false;
    bool DurationGiven = false;
    std::string SaveProject; // write the project the command line describes here
    std::string SaveConcat;  // write a concat script of its frames here
    bool AlsoBuild = false;  // with either: build as well
    // The movie's size (--size, or --width and --height, a side left out following the first
    // frame's aspect) and the fit rule (--fit); each given wins over a project's.
    TProjectSize Size;
    bool SizeGiven = false;
    bool FitGiven = false;

    // The frames' order: --sort, folders (--recursive), --reverse and --bounce.
    enum TSort { SortNone, SortName, SortNatural } Sort = SortNone; // none: as the FILEs give them
    bool Recursive = false;                                         // a folder's sub-folders too
    bool Reverse = false; // built backwards (else: the project's switch)
    bool Bounce = false;  // built forwards and back (else: the project's switch)
    bool Split = false;   // animations and movies become their pictures (SplitAnimations)

    // The soundtrack (--sound), where it starts in frame periods (--sound-offset, below 0 into
    // the sound) and --hold-to-sound; each given wins over a project's.
    std::string Sound;
    int64_t SoundOffset = 0;
    bool SoundOffsetGiven = false;
    bool HoldToSound = false;
};

struct TCliParse {
    enum TAction { Build, Help, Version, ListCompressors, Error } Action = Error;
    TCliOptions Options;
    std::string Text; // the help text, or what was wrong with the command line
};

struct TMovieFormat;
// The kind of movie the options ask for: --format, else the output's extension.
const TMovieFormat& CliMovieFormat(const TCliOptions& options);
// The names --format takes, "avi, mp4, ...".
std::string MovieFormatNames();

// Parses the arguments (the first is the program's name), each the bytes it was given: names
// come out as they went in, UTF-8 or not.
TCliParse ParseCommandLine(const std::vector<std::string>& arguments);

// Reads the process's standard input.
size_t ReadStandardInput(char* into, size_t size);

// Whether an input is a file list by its name: ".lst" or ".txt" in either case.
bool IsFileListName(const std::string& name);

// The most bytes a list on standard input may take: the longest names of the fullest list, with
// room for empty lines, are a small part of it.
inline constexpr size_t MaxListBytes = 64u * 1024 * 1024;

// What is said when input would bring more than most frames ("-" is standard input).
std::string TooManyFrames(const std::string& input, size_t most = MaxProjectFrames);

// The frames the inputs name: a file list (IsFileListName) gives its non-empty lines, and "-" is
// one read from standardInput; any other input is a frame itself. Raises what the file-list
// reader raises, and Exception (TooManyFrames, the list's bound) as soon as the frames would be
// more than most (what room the list has left), so an endless list is read no further; standard
// input is read to at most MaxListBytes.
std::vector<std::string> ExpandFrames(const std::vector<std::string>& inputs,
                                      const TTextReader& standardInput = ReadStandardInput,
                                      size_t most = MaxProjectFrames);
