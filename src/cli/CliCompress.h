// The compressed build from the command line: the options given answer the compression-options
// dialog in its place, and --list-compressors shows what there is to choose from.
#pragma once

#include <string>

#include "cli/CliOptions.h"
#include "compress/MovieFormats.h"
#include "compress/SaveOptions.h"

// A dialog that confirms at once: the block as the build presets it, with the compressor of
// the options and the quality, key-frame interval and data rate given on the command line.
TSaveOptionsDialog CommandLineCompression(const TCliOptions& Options);

// Keeps libavcodec's notes (an encoder's statistics, say) out of the progress; its errors still
// show.
void QuietCodecNotes();

// One line per compressor the kind takes, its default first: its code, its name, its encoder
// and the settings it takes.
std::string CompressorList(const TMovieFormat& format);
