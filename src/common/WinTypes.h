// The Windows structures every part of the program shares: the bitmap file and info headers,
// the values of biCompression, the frame rectangle and four-character codes. Fields keep the
// platform's names and widths; files are read and written field by field in little-endian order
// (common/ByteOrder.h), never by casting these structures onto bytes.
#pragma once

#include <cstdint>

using FOURCC = uint32_t;

// The four-character code of four characters, first character in the low byte.
constexpr FOURCC mmioFOURCC(char c0, char c1, char c2, char c3) {
    return static_cast<uint32_t>(static_cast<uint8_t>(c0)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c1)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c2)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c3)) << 24);
}

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The first 14 bytes of a .BMP file.
struct BITMAPFILEHEADER {
    uint16_t bfType = 0; // "BM" in a well-formed file
    uint32_t bfSize = 0; // size of the file in bytes, as the file says
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0; // offset of the pixel data from the start of the file
};

// The 40-byte header that describes a DIB; a colour table or colour masks may follow it.
struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // negative: top row first
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

constexpr uint32_t BitmapFileHeaderBytes = 14;
constexpr uint32_t BitmapInfoHeaderBytes = 40;

// Values of biCompression.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// The headers from and to their file form (14 and 40 bytes at p).
BITMAPFILEHEADER ReadBitmapFileHeader(const uint8_t* p);
BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* p);
void WriteBitmapInfoHeader(const BITMAPINFOHEADER& h, uint8_t* p);
