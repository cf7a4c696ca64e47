// The one DIB decoder of the program: the preview's drawing layer and the compressed build both
// decode through it. A DIB (format block + pixel block, see DibFormat.h) is checked, given a
// 14-byte file header in a padded buffer of its own, decoded by FFmpeg's BMP decoder and, on
// request, converted by libswscale into any pixel format. It never reads past the two blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/YuvColour.h"
#include "display/DibFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// sws_scale of a whole source picture (srcHeight rows) into one plane of dstFormat, outW x outH,
// writing nothing beside those pixels: swscale may store past a row's end (its copy between
// formats of one size goes on as far as both strides reach, its vector code writes whole
// blocks), which would land on what the destination holds right of the picture. It writes into
// scratch, rows of exactly their pixels plus slack, and the rows are copied out. Returns the
// rows written.
int ScaleExactly(SwsContext* sws, const std::uint8_t* const src[4], const int srcStride[4],
                 int srcHeight, std::uint8_t* dst, int dstStride, int outW, int outH,
                 AVPixelFormat dstFormat, std::vector<std::uint8_t>& scratch);

class TDibDecoder {
public:
    TDibDecoder();
    ~TDibDecoder();
    TDibDecoder(const TDibDecoder&) = delete;
    TDibDecoder& operator=(const TDibDecoder&) = delete;

    // False when the BMP decoder could not be opened; every Decode then gives NoMemory.
    bool IsOpen() const { return codec_ != nullptr; }

    // Whether the fourth byte of the 32-bit BI_RGB DIBs decoded from now on is their alpha (the
    // image reader's DIBs of pixels that are not all opaque): they then decode as BGRA. Off at
    // first, as a plain DIB's fourth byte is not alpha.
    void KeepAlpha(bool alpha) { alpha_ = alpha; }

    // Decodes a DIB. On Ok, Picture() holds it, top row first, in the decoder's own pixel
    // format: PAL8 for 1, 4 and 8 bits (the palette opaque, entries past the DIB's colours
    // black), BGR24 for 24, BGR0 (or another
    // byte order with an unused byte) for 32 bits, because a DIB's fourth byte is not alpha
    // (BGRA for BI_RGB under KeepAlpha), and BGR0 for 16 bits too, each channel widened to 8
    // bits rounded to nearest (31 -> 255, 16 -> 132). On any other status no picture is held.
    TDibStatus Decode(const void* info, std::size_t infoSize, const void* bits,
                      std::size_t bitsSize);

    // The last picture decoded, or nullptr.
    const AVFrame* Picture() const;

    // Converts the rectangle (x, y, width, height) of Picture() (x, y from its top-left; the
    // rectangle must lie inside it) into caller-owned planes of the given format, top row
    // first. The rows written are exactly width pixels long.
    TDibStatus ConvertRect(int x, int y, int width, int height, AVPixelFormat format,
                           std::uint8_t* const dst[4], const int dstStride[4]);

    // The matrix and range conversions into YUV formats use from now on (at first libswscale's
    // own, BT.601 in the format's range).
    void SetYuvColour(const TYuvColour& colour) { colour_ = colour; }

    // Converts the whole of Picture() into dst, which is given Picture()'s size, the format and
    // buffers of its own: those it has when they fit and no one else holds them, else new ones.
    TDibStatus ConvertTo(AVPixelFormat format, AVFrame* dst);

    // As Decode; but a DIB whose rows are already pixels the converter reads (24 bits, or
    // 32 bits without masks, of an even width) is not copied when at least ViewSlack bytes
    // past the rows may be read (slack: readable bytes past bitsSize), since the converter's
    // vector code reads a little past a row. Picture() then points into bits and is valid only
    // while they are and until Release. The way frames go to encoders, once per frame.
    static constexpr std::size_t ViewSlack = 64;
    TDibStatus View(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize,
                    std::size_t slack);
    // Forgets the picture (a view's pointers into the caller's bits included).
    void Release();
    // Forgets the picture and frees every buffer kept for the next one, the decoder's own
    // included: for a picture drawn once, which may be far larger than the next.
    void Forget();
    // The bytes of the picture held and of the scratch rows kept (for tests).
    std::size_t HeldBytes() const;

    // View, then ConvertTo, then Release: the form an encoder is fed with.
    TDibStatus DecodeTo(const void* info, std::size_t infoSize, const void* bits,
                        std::size_t bitsSize, AVPixelFormat format, AVFrame* dst,
                        std::size_t slack = 0);

private:
    AVCodecContext* codec_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    bool held_ = false;
    bool alpha_ = false; // KeepAlpha
    TYuvColour colour_;
    std::vector<std::uint8_t> rows_; // ConvertRect's scratch

    void OpenCodec();

    TDibStatus Convert(int x, int y, int width, int height, AVPixelFormat format,
                       std::uint8_t* const dst[4], const int dstStride[4], bool exact);
};
