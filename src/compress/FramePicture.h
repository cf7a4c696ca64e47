// Frames for an encoder: each DIB pixel block is decoded under the stream's format with the
// DIB decoder, converted to the encoder's pixel format and padded with black on the right and
// at the bottom to the size the encoder takes (never scaled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/DibDecoder.h"

struct AVFrame;

// What an encoder takes its frames as: DIBs of the format made into pictures of the pixel
// format and size, so that they may be made away from the encoder (on a reading thread).
struct TPictureFormat {
    std::vector<uint8_t> Dib; // the frames' DIB format (info header and colour table)
    AVPixelFormat Pixels = AV_PIX_FMT_NONE;
    TYuvColour Colour; // how RGB becomes YUV, for YUV formats (the encoder's Colour)
    int Width = 0;
    int Height = 0;
    bool ComposeAlpha = false; // see TFramePicture::ComposeAlpha
};

// Composes 32-bit pixels (B, G, R, A) on black in place: each colour times its alpha, rounded,
// then opaque unless keepAlpha (premultiplied colours). How frames with alpha reach a movie or a
// layout that holds none.
void ComposeOnBlack(std::uint8_t* bgra, std::size_t pixels, bool keepAlpha = false);

class TFramePicture {
public:
    TFramePicture();
    ~TFramePicture();
    TFramePicture(const TFramePicture&) = delete;
    TFramePicture& operator=(const TFramePicture&) = delete;

    // The frames' DIB format (info header and colour table); Ok when the decoder takes it.
    TDibStatus SetFormat(const uint8_t* format, size_t bytes);
    const std::vector<uint8_t>& Format() const { return format_; }
    int Width() const { return layout_.Width; }
    int Height() const { return layout_.Height; }
    // Whether a 32-bit DIB's fourth byte is alpha, carried into formats that hold it (see
    // TDibDecoder::KeepAlpha). Off at first.
    void KeepAlpha(bool alpha) { decoder_.KeepAlpha(alpha); }
    // Whether a 32-bit DIB's fourth byte is alpha to be composed on black (for an encoder that
    // holds none). Off at first.
    void ComposeAlpha(bool compose) { compose_ = compose; }

    // One frame into out: width x height in the pixel format (a YUV one by the colour's matrix
    // and range), the picture at the top left. The size must be at least the format's. out
    // keeps its buffers when they fit and no one else holds them. slack: bytes that may be read
    // past the block (TDibDecoder::View).
    TDibStatus Make(const uint8_t* bits, size_t bytes, AVPixelFormat format,
                    const TYuvColour& colour, int width, int height, AVFrame* out,
                    size_t slack = 0);
    // Make, as the pictures' format says (its DIB format the one set).
    TDibStatus Make(const TPictureFormat& pictures, const uint8_t* bits, size_t bytes, AVFrame* out,
                    size_t slack = 0) {
        ComposeAlpha(pictures.ComposeAlpha);
        return Make(bits, bytes, pictures.Pixels, pictures.Colour, pictures.Width, pictures.Height,
                    out, slack);
    }

private:
    TDibStatus Convert(AVPixelFormat format, bool fullRange, int width, int height, AVFrame* out);

    TDibDecoder decoder_;
    std::vector<uint8_t> format_;
    TDibLayout layout_;
    AVFrame* converted_; // a padded frame's picture at its own size
    bool compose_ = false;
    std::vector<uint8_t> composed_; // a frame's pixels composed on black
};
