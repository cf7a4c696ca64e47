/*
 * Converts bitmap headers between packed file bytes and structures at fixed offsets, passing every
 * value through without validating it.
 */
#include "avi/WinTypes.h"

BITMAPFILEHEADER ReadBitmapFileHeader(const uint8_t* p) {
    BITMAPFILEHEADER h;
    h.bfType = GetLE16(p);
    // Packed at offset 2 in the file, though a compiler normally aligns this member to 4, so
    // offsets can't be taken from the structure.
    h.bfSize = GetLE32(p + 2);
    h.bfReserved1 = GetLE16(p + 6);
    h.bfReserved2 = GetLE16(p + 8);
    h.bfOffBits = GetLE32(p + 10);
    return h;
}

BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* p) {
    BITMAPINFOHEADER h;
    h.biSize = GetLE32(p);
    h.biWidth = static_cast<int32_t>(GetLE32(p + 4));
    // The cast restores the sign: bytes FE FF FF FF read as 4294967294 and become -2, two rows
    // stored top first.
    h.biHeight = static_cast<int32_t>(GetLE32(p + 8));
    h.biPlanes = GetLE16(p + 12);
    h.biBitCount = GetLE16(p + 14);
    h.biCompression = GetLE32(p + 16);
    h.biSizeImage = GetLE32(p + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(GetLE32(p + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(GetLE32(p + 28));
    h.biClrUsed = GetLE32(p + 32);
    h.biClrImportant = GetLE32(p + 36);
    return h;
}

void WriteBitmapInfoHeader(const BITMAPINFOHEADER& h, uint8_t* p) {
    // Written as the caller set it; 40 bytes are filled at p whatever it says.
    PutLE32(p, h.biSize);
    PutLE32(p + 4, static_cast<uint32_t>(h.biWidth));
    PutLE32(p + 8, static_cast<uint32_t>(h.biHeight));
    PutLE16(p + 12, h.biPlanes);
    PutLE16(p + 14, h.biBitCount);
    PutLE32(p + 16, h.biCompression);
    PutLE32(p + 20, h.biSizeImage);
    PutLE32(p + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
    PutLE32(p + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
    PutLE32(p + 32, h.biClrUsed);
    PutLE32(p + 36, h.biClrImportant);
}
