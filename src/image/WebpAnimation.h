// Inside the image reader: animated WebP, which FFmpeg's WebP decoder does not read. Its first
// frame is decoded by libwebp, composed on the canvas as a player shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AVFrame;

// The first frame of the animation into picture (BGRA, the canvas's size). Raises
// EInvalidGraphic naming fileName when the animation is damaged or holds no frame, and
// EOutOfResources when memory runs out. The caller has checked the canvas against the frame
// limit.
void DecodeWebpAnimation(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                         AVFrame* picture);
