// Image files of every kind made in code by libavcodec's encoders, and the independent reading
// of an image file by libavformat and libavcodec on their own, for comparing with what the
// program made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Movie.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

// A picture with alpha: width * 4 bytes a row (B, G, R, A), top row first.
struct TRgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};

// Gradients with a square that moves with seed; alpha fades across the picture when asked for.
// With colours > 0 the picture holds at most that many colours (for palette kinds).
TRgba MakeRgba(int width, int height, int seed, bool alpha = false, int colours = 0);

// The picture encoded by the named libavcodec encoder in the given pixel format (PAL8 takes
// the picture's own colours, which must be 256 or fewer) and written by the named muxer into
// memory: the bytes of an image file. Options are "key=value" pairs for the encoder. Empty
// when this FFmpeg lacks the encoder.
std::vector<uint8_t> EncodeImage(const char* encoder, AVPixelFormat format, const TRgba& picture,
                                 const char* muxer = "image2pipe",
                                 const std::vector<std::string>& options = {});

// The file decoded by libavformat (found by its content and name) and libavcodec with their
// defaults, as 24-bit BGR; error says why not.
struct TDecodedImage {
    std::string error;
    TPicture picture;
};
TDecodedImage DecodeImageFile(const std::string& path);

// The BGR part of a picture with alpha.
TPicture BgrOf(const TRgba& picture);

// Largest difference of one channel between two pictures of the same size; 256 for a size
// mismatch.
int MaxDifference(const TPicture& a, const TPicture& b);
