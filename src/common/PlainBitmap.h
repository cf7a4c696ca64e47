// What the readers of plain Windows bitmaps refuse beyond the planes field: the builders' TDIB
// a bitmap that is damaged, and it and the preview alike a run-length encoded one stored top
// row first.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t PlainBitmapHeadersBytes = 54; // the file header and the info header

// Whether the headers of a plain bitmap (its first 54 bytes as read, zeros where the file ends
// before them) describe a picture that a file of fileSize bytes does not hold: the file ends
// within the headers, the pixel block that the size field declares runs past the file's end,
// an uncompressed block is shorter than the rows of the picture, or PlainBitmapTopDownRle.
bool PlainBitmapDamaged(const std::uint8_t* headers, std::uint64_t fileSize);
// Whether the picture is run-length encoded and stored top row first (a negative height, which
// the format does not allow for compressed bitmaps: no reader agrees on what it shows).
bool PlainBitmapTopDownRle(const std::uint8_t* headers);
