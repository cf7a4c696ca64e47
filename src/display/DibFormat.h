// The Windows DIB as this program hands it around: a format block (the 40-byte info header
// followed by colour masks or a colour table) and a separate pixel block. This file reads the
// header's fields and decides, from the blocks alone, whether the DIB decoder can take them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/WinTypes.h"

// Why the DIB decoder refused a DIB (or Ok).
enum class TDibStatus {
    Ok,
    ShortFormat, // the format block is shorter than the 40-byte header
    HeaderSize,  // biSize is not 40
    Planes,      // biPlanes is not 1
    Dimensions,  // width not positive, height 0, or a picture larger than a frame may be
    BitCount,    // not 1, 4, 8, 16, 24 or 32 bits per pixel
    Compression, // a compression or colour-mask layout the decoder does not take
    ColorTable,  // the format block lacks colour entries or masks that the pixels need
    ShortPixels, // the pixel block is empty or shorter than the rows need
    Decode,      // the BMP decoder rejected the data
    Convert,     // libswscale cannot give the pixel format asked for
    NoMemory,    // an allocation failed
};

// A short English description of a status, for logs and messages.
const char* DibStatusText(TDibStatus status);

// What CheckDibFormat learnt about a DIB it accepts.
struct TDibLayout {
    int Width = 0;
    int Height = 0;       // number of rows, always positive
    bool TopDown = false; // biHeight was negative
    int BitCount = 0;
    std::uint32_t Compression = BI_RGB;
    std::size_t ColorEntries = 0; // colour entries the pixels index (0 above 8 bits)
    std::size_t RowBytes = 0;     // bytes of one stored row, padded to 4 bytes
    std::size_t ImageBytes = 0;   // RowBytes * Height; 0 for RLE, whose size varies
};

// Checks a format block on its own: a 40-byte header with planes 1; 1, 4 or 8 bits with a
// colour table of 4-byte entries covering biClrUsed entries (all 2^n when it is 0 or too large);
// 16 or 24 bits; 32 bits; BI_RLE8 only at 8 and BI_RLE4 only at 4 bits, bottom-up only;
// BI_BITFIELDS only at 16 bits (masks 5-6-5, 5-5-5 or 4-4-4) and 32 bits (8-bit masks in any
// byte order), the three masks stored right after the header. Fills layout when given.
TDibStatus CheckDibFormat(const void* info, std::size_t infoSize, TDibLayout* layout = nullptr);

// CheckDibFormat, then the pixel block: non-empty, and for uncompressed rows at least
// RowBytes * Height bytes. RLE data of any non-zero size is accepted; the decoder stops at its end.
TDibStatus CheckDib(const void* info, std::size_t infoSize, std::size_t bitsSize,
                    TDibLayout* layout = nullptr);
