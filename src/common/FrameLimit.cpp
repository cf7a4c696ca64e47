/*
 * Tests a picture's declared size by magnitude, so a negative dimension counts like a positive
 * one, and words the refusal with the same magnitudes.
 */
#include "common/FrameLimit.h"

namespace {

std::int64_t Magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}

} // namespace

bool FrameSizeAllowed(std::int64_t width, std::int64_t height) {
    const std::int64_t w = Magnitude(width);
    const std::int64_t h = Magnitude(height);
    // Sides are tested before the area; 16384 x 8192 is exactly 1 << 27 and passes.
    return w <= MaxFrameSide && h <= MaxFrameSide && w * h <= MaxFramePixels;
}

std::string FrameTooLargeText(const std::string& fileName, std::int64_t width,
                              std::int64_t height) {
    return fileName + " is too large to be a frame (" + std::to_string(Magnitude(width)) + " x " +
           std::to_string(Magnitude(height)) + ")";
}
