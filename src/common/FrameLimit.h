// The largest picture the program decodes or hands on as a frame. A few hundred bytes of RLE or
// PNG can declare a picture of gigabytes; every reader checks the declared size against this
// before it allocates pixels.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t MaxFramePixels = std::int64_t{1} << 27;
constexpr std::int64_t MaxFrameSide = 32767;

// Whether a picture of width x height (both taken by magnitude) may be decoded.
bool FrameSizeAllowed(std::int64_t width, std::int64_t height);

// "<fileName> is too large to be a frame (W x H)".
std::string FrameTooLargeText(const std::string& fileName, std::int64_t width, std::int64_t height);
