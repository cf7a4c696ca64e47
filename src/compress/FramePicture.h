// Frames for an encoder: each DIB pixel block is decoded under the stream's format with the
// DIB decoder, converted to the encoder's pixel format and padded with black on the right and
// at the bottom to the size the encoder takes (never scaled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/DibDecoder.h"

struct AVFrame;

class TFramePicture {
public:
    TFramePicture();
    ~TFramePicture();
    TFramePicture(const TFramePicture&) = delete;
    TFramePicture& operator=(const TFramePicture&) = delete;

    // The frames' DIB format (info header and colour table); Ok when the decoder takes it.
    TDibStatus SetFormat(const uint8_t* format, size_t bytes);
    int Width() const { return layout_.Width; }
    int Height() const { return layout_.Height; }

    // One frame into out: width x height in the pixel format, the picture at the top left.
    // The size must be at least the format's. out keeps its buffers when they fit and no one
    // else holds them. slack: bytes that may be read past the block (TDibDecoder::View).
    TDibStatus Make(const uint8_t* bits, size_t bytes, AVPixelFormat format, int width,
                    int height, AVFrame* out, size_t slack = 0);

private:
    TDibStatus Convert(AVPixelFormat format, int width, int height, AVFrame* out);

    TDibDecoder decoder_;
    std::vector<uint8_t> format_;
    TDibLayout layout_;
    AVFrame* converted_; // a padded frame's picture at its own size
};
