// Hand-made DIBs and bitmap files for the display tests, and readers of what the code under test
// produced: pictures of known colours are turned into format and pixel blocks of each depth and
// compression, and decoded pictures are compared as 0x00RRGGBB values, top row first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "display/DibFormat.h"
#include "support/Bytes.h"

class TSurface;

using TBytes = std::vector<std::uint8_t>;

struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels; // 0x00RRGGBB, top row first
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

struct TDibBlocks {
    TBytes Info; // info header + masks or colour table
    TBytes Bits;
};

void AppendLE32(TBytes& b, std::uint32_t v);

// A 40-byte info header with the given fields (biSizeImage and the resolutions 0).
TBytes InfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                  std::uint32_t compression = BI_RGB, std::uint32_t clrUsed = 0,
                  std::uint16_t planes = 1, std::uint32_t size = 40);

// A width x height picture cycling through the colours in a pattern that differs by row and
// column, so flips, shifts and swapped channels all show.
TPicture Pattern(int width, int height, const std::vector<std::uint32_t>& colours);

// Indexed DIB of 1, 4 or 8 bits: the colour table lists the picture's colours in order of
// first use, then tableExtra entries of filler; compression BI_RGB, BI_RLE8 or BI_RLE4.
TDibBlocks IndexedDib(const TPicture& pic, int bitCount, bool topDown = false,
                      std::uint32_t compression = BI_RGB, std::uint32_t clrUsed = 0);

// True-colour DIB: 24 bits; 32 bits (the fourth byte set to junk, which is not alpha);
// 16 bits 5-5-5 BI_RGB; or with bitfields = true, 16 bits 5-6-5 / 32 bits masks after the header.
TDibBlocks RgbDib(const TPicture& pic, int bitCount, bool topDown = false, bool bitfields = false);

// What a 16-bit DIB of the picture looks like decoded: each channel cut to its bits, then
// put back on the 8-bit scale rounded to nearest.
TPicture Quantised(const TPicture& pic, int redBits, int greenBits, int blueBits);

// A bitmap file: file header ("BM", size, pixel offset right after the blocks) and the blocks.
TBytes BmpFile(const TDibBlocks& dib);

// Decodes a DIB with a fresh decoder into 0x00RRGGBB values, the blocks copied into exactly
// sized heap blocks first so the sanitizer sees any read past them.
TDibStatus DecodeToPicture(const TDibBlocks& dib, TPicture& out);
TDibStatus DecodeToPicture(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits,
                           std::size_t bitsSize, TPicture& out);

// The surface's pixels without their alpha byte.
TPicture SurfacePicture(const TSurface& surface);

// Reads a PNG reference image with FFmpeg's PNG decoder; false with a reason on failure.
bool ReadPng(const std::filesystem::path& path, TPicture& out, std::string& error);

// First differing pixel as text, or empty when both pictures are equal.
std::string Difference(const TPicture& expected, const TPicture& actual);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Writes a file into the folder and gives its full name.
    std::string Write(const std::string& name, const TBytes& bytes) const;

private:
    std::filesystem::path path_;
};
