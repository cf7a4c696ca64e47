// The movie kinds, one table entry each, picked by the output's extension or by name: the AVI
// kind (our own writer) and the containers libavformat and libwebp write. Adding a kind is one
// file with its writer and one line in the table (MovieFormats.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compress/MovieWriter.h"

struct TMovieFormat;

// Makes a writer of the kind; compressed builds let the user pick the codec (ChooseCompression).
using TMakeMovie = std::unique_ptr<TMovieWriter> (*)(TMessageSink& messages,
                                                     const TMovieFormat& format, bool compressed,
                                                     const TMovieOptions& options);

struct TMovieFormat {
    std::string Name;                    // as --format takes it, lower case
    std::string Description;             // for lists of kinds
    std::vector<std::string> Extensions; // lower case, no dot; the first is the usual one
    TMakeMovie Make = nullptr;
    std::string Muxer; // libavformat's name for the container, where it writes it
    // The codes of the compressors a compressed build offers, the default first; "*" at the
    // end adds every other compressor the container takes.
    std::vector<std::string> Codecs;
    // The compressor of a build without compression when the container cannot hold frames as
    // they are (empty: it can), and the quality it stores them at (0..10000; -1: its own).
    std::string RawCode;
    int RawQuality = -1;
};

// Every kind, AVI first.
const std::vector<TMovieFormat>& MovieFormats();
// The kind of that name, ignoring case, or null.
const TMovieFormat* FindMovieFormat(const std::string& name);
// The kind an output's extension names, ignoring case; AVI for any other name, as every build
// was before there were other kinds.
const TMovieFormat& MovieFormatForPath(const std::string& path);

struct TCompressor;
// The compressors a compressed build into the kind offers, its default first.
std::vector<const TCompressor*> MovieCompressors(const TMovieFormat& format);
// Whether the kind takes the compressor.
bool MovieTakes(const TMovieFormat& format, const TCompressor& compressor);

// The writers behind the table.
std::unique_ptr<TMovieWriter> MakeAviMovie(TMessageSink& messages, const TMovieFormat& format,
                                           bool compressed, const TMovieOptions& options);
std::unique_ptr<TMovieWriter> MakeGifMovie(TMessageSink& messages, const TMovieFormat& format,
                                           bool compressed, const TMovieOptions& options);
std::unique_ptr<TMovieWriter> MakeApngMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options);
std::unique_ptr<TMovieWriter> MakeWebpMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options);
// The encoders an animated WebP of frames of pixels pixels runs on by default, on a machine of
// physical bytes and cores: as many as fit in the workers' budget (FrameWorkersBudget).
int WebpEncoders(int64_t pixels, int64_t physical, int cores);
std::unique_ptr<TMovieWriter> MakeLavfMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options);
