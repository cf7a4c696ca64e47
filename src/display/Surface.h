// The preview's drawing surface: a true-colour bitmap in memory. Pixels are 32-bit 0xAARRGGBB
// values in native byte order, rows top first and packed (stride = width * 4), alpha always
// 0xFF: the layout of QImage::Format_RGB32, so the GUI can wrap Bits() without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TSurface {
public:
    // The colour of pixels that nothing has drawn yet.
    static constexpr std::uint32_t Background = 0xFF000000;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A surface with a zero width or height is empty and has no pixels.
    bool Empty() const { return width_ == 0 || height_ == 0; }
    int Stride() const { return width_ * 4; } // bytes from one row to the next

    // The pixels, Height() rows of Width() values; nullptr when empty.
    std::uint32_t* Bits() { return Empty() ? nullptr : pixels_.data(); }
    const std::uint32_t* Bits() const { return Empty() ? nullptr : pixels_.data(); }
    std::uint32_t Pixel(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * width_ + x];
    }

    // Gives the surface a new size. Pixels where the old and the new size overlap keep their
    // values; new pixels are Background. A negative width or height counts as 0.
    void SetSize(int width, int height);

    // Sets every pixel to a colour (alpha forced to 0xFF).
    void Fill(std::uint32_t color);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};
