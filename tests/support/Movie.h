// Pictures of known content for the compressor tests, their bitmap files, and the independent
// check of a compressed AVI: libavformat demuxes it, libavcodec decodes every packet, and each
// picture comes back as 24-bit BGR, top row first, to compare with what went in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;

struct TPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr; // width * 3 bytes a row, top row first
};

// Converts a decoded picture to format (an AVPixelFormat of one plane: BGR24, BGRA) at out,
// rows stride bytes apart, by its own colour tags as players do; false when it cannot.
bool ConvertByTags(const AVFrame* f, int format, uint8_t* out, int stride);

// Smooth gradients with a bright square that moves with the frame number: the kind of content
// lossy compressors are made for, so that a PSNR floor says something.
TPicture MakePicture(int width, int height, int frame);
// A 24-bit bottom-up .BMP file of the picture.
std::vector<uint8_t> BmpOf(const TPicture& picture);

// Peak signal-to-noise ratio in dB over all channels; 99 for equal pictures.
double Psnr(const TPicture& a, const TPicture& b);

struct TDecodedFrame {
    int64_t pts = 0;
    bool key = false;
    TPicture picture;
};

struct TDecodedMovie {
    std::string error;     // empty when every packet demuxed and decoded without complaint
    std::string codec;     // libavcodec's name for the stream's codec
    uint32_t codecTag = 0; // the stream's fourcc as libavformat read it
    int width = 0;
    int height = 0;
    std::vector<TDecodedFrame> frames; // one per non-empty chunk, in file order
};

// Adds a gtest failure for every AVI in the folder that holds a frame and does not decode
// cleanly (DecodeMovie), so that no file a test compresses goes unchecked.
void ExpectEveryMovieDecodes(const std::string& folder);

// Decodes the first video stream of the file, read as an AVI or, with a null container, as
// whatever libavformat finds it to be. Any decoder error, or a message the decoder logs at
// error level, lands in error.
TDecodedMovie DecodeMovie(const std::string& path, const char* container = "avi");
