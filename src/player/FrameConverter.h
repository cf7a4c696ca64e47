// Conversion of decoded frames to 32-bit RGB for the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

// An image in 32-bit RGB, one 0xffRRGGBB value per pixel in the machine's byte order (the
// layout of QImage::Format_RGB32), rows top down without padding. Empty: no image.
struct TRgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    bool Empty() const { return Pixels.empty(); }
    uint32_t Pixel(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

class TFrameConverter {
public:
    TFrameConverter() = default;
    ~TFrameConverter();
    TFrameConverter(const TFrameConverter&) = delete;
    TFrameConverter& operator=(const TFrameConverter&) = delete;

    // Converts Frame at its own size into Image, reusing Image's memory when the size stays.
    // Returns false (Image untouched) when the frame's pixel format cannot be converted.
    bool Convert(const AVFrame& Frame, TRgbImage& Image);

private:
    SwsContext* context_ = nullptr;
    std::vector<uint8_t> rows_; // what swscale writes, in padded rows
    // The colour details last given to context_.
    bool fullRange_ = false;
    int colorspace_ = -1;
};
