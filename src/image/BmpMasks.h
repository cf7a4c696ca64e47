// Inside the image reader: bitmaps whose colour masks FFmpeg's BMP decoder does not know.
// It takes the usual masks only (5-6-5, 5-5-5, 4-4-4, and 8-bit channels in a few byte orders);
// a file with other masks is rewritten here into the plain 32-bit form it does take, each
// channel cut out by its mask and put on the 8-bit scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whether the bytes are a 16- or 32-bit bitmap with BI_BITFIELDS or BI_ALPHABITFIELDS masks.
bool HasColourMasks(const std::uint8_t* data, std::size_t size);

// The same picture as a bitmap with a 40-byte header, 32 bits BI_RGB (B, G, R and the alpha
// mask's channel, or 0 when there is none). Raises EInvalidGraphic naming fileName when the
// file ends before its rows, or when it is larger than a frame may be.
std::vector<std::uint8_t> UnmaskBitmap(const std::uint8_t* data, std::size_t size,
                                       const std::string& fileName);
