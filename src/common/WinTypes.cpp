/*
 * Converts bitmap headers between their packed file bytes and the structures, each field at a
 * fixed offset; the caller provides the full header length at p, and no value is validated.
 */
#include "common/WinTypes.h"

#include "common/ByteOrder.h"

BITMAPFILEHEADER ReadBitmapFileHeader(const uint8_t* p) {
    BITMAPFILEHEADER h;
    h.bfType = static_cast<uint16_t>(Le16(p));
    // The file packs this field at offset 2, where a compiler would normally align the member to
    // 4.
    h.bfSize = Le32(p + 2);
    h.bfReserved1 = static_cast<uint16_t>(Le16(p + 6));
    h.bfReserved2 = static_cast<uint16_t>(Le16(p + 8));
    h.bfOffBits = Le32(p + 10);
    return h;
}

BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* p) {
    BITMAPINFOHEADER h;
    h.biSize = Le32(p);
    h.biWidth = static_cast<int32_t>(Le32(p + 4));
    // The cast keeps the sign: bytes FE FF FF FF become -2, two rows stored top first.
    h.biHeight = static_cast<int32_t>(Le32(p + 8));
    h.biPlanes = static_cast<uint16_t>(Le16(p + 12));
    h.biBitCount = static_cast<uint16_t>(Le16(p + 14));
    h.biCompression = Le32(p + 16);
    h.biSizeImage = Le32(p + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(Le32(p + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(Le32(p + 28));
    h.biClrUsed = Le32(p + 32);
    h.biClrImportant = Le32(p + 36);
    return h;
}

// Offsets must mirror ReadBitmapInfoHeader; biSize is written as given, not computed.
void WriteBitmapInfoHeader(const BITMAPINFOHEADER& h, uint8_t* p) {
    PutLe32(p, h.biSize);
    PutLe32(p + 4, static_cast<uint32_t>(h.biWidth));
    PutLe32(p + 8, static_cast<uint32_t>(h.biHeight));
    PutLe16(p + 12, h.biPlanes);
    PutLe16(p + 14, h.biBitCount);
    PutLe32(p + 16, h.biCompression);
    PutLe32(p + 20, h.biSizeImage);
    PutLe32(p + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
    PutLe32(p + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
    PutLe32(p + 32, h.biClrUsed);
    PutLe32(p + 36, h.biClrImportant);
}
