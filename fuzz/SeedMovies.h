// Small movie files for the player's seed corpus.
#pragma once

#include <filesystem>

// Writes AVI files of a few 16 x 16 frames into dir: uncompressed DIBs of 4, 8, 24 and 32 bits
// through our own AVI layer, as the uncompressed build writes them, and one file per video
// encoder FFmpeg has among those the compressed build can use, through FFmpeg's AVI muxer.
// Then one file of each other container the program writes (MP4, MKV, WebM, GIF, APNG, ...),
// through its own writers. Frames stand at positions 0, 1 and 4, so every file has held
// frames too. Returns the number of files written.
int WriteSeedMovies(const std::filesystem::path& dir);
