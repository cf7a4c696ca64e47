// The command line of flickwright-build, parsed with QCommandLineParser.
#pragma once

#include "common/OutputFile.h"

#include <QStringList>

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

// Parses the arguments (the first is the program's name).
TCliParse ParseCommandLine(const QStringList& arguments);

// The frames the inputs name: a .lst or .txt file (in either case) is a file list, read by the
// file-list rules, whose non-empty lines are frames, and "-" is one read from standard input;
// any other input is a frame itself. Raises what the file-list reader raises.
std::vector<std::string> ExpandFrames(const std::vector<std::string>& inputs);
