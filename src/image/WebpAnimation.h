// Inside the image reader: animated WebP, which FFmpeg's WebP decoder does not read. Its first
// frame is decoded by libwebp, composed on the canvas as a player shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;
class TImageSource;

// The first frame of the animation into picture (BGRA, the canvas's size). Raises
// EInvalidGraphic naming fileName when the animation is damaged or holds no frame, and
// EOutOfResources when memory runs out. The caller has checked the canvas against the frame
// limit.
void DecodeWebpAnimation(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                         AVFrame* picture);

// The animation up to the end of its first frame into into: the chunks before the first ANMF
// and that one, with the RIFF size made to fit (unless the file is cut short), so that memory does
// not grow with the number of frames. False when those do not end within budget bytes.
bool ReadWebpAnimationHead(TImageSource& source, std::uint64_t budget,
                           std::vector<std::uint8_t>& into);
