/*
 * Resizes and fills a packed pixel array in which pixel (x, y) sits at y * width_ + x. A new width
 * moves the start of each row after the first, so SetSize copies the overlap row by row into a
 * fresh array.
 */
#include "display/Surface.h"

#include <algorithm>

void TSurface::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) {
        return;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, Background);
    const int keepWidth = std::min(width, width_);
    const int keepHeight = std::min(height, height_);
    for (int y = 0; y < keepHeight; ++y) {
        const std::uint32_t* from = pixels_.data() + static_cast<std::size_t>(y) * width_;
        std::copy(from, from + keepWidth, pixels.data() + static_cast<std::size_t>(y) * width);
    }
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
}

void TSurface::Fill(std::uint32_t color) {
    std::fill(pixels_.begin(), pixels_.end(), color | 0xFF000000u);
}
