/*
 * Checks the format block and pixel block of a DIB before they are decoded, and works out how its
 * rows are laid out. CheckDibFormat reads the header, then the masks or the room for the colour
 * table, and fills the layout only once every test has passed. CheckDib runs it first and compares
 * the pixel bytes with the size it gives. Both return the status of the first test that fails,
 * which DibStatusText turns into a phrase.
 */
#include "display/DibFormat.h"

#include "common/ByteOrder.h"
#include "common/FrameLimit.h"

extern "C" {
#include <libavutil/imgutils.h>
}

const char* DibStatusText(TDibStatus status) {
    switch (status) {
    case TDibStatus::Ok:
        return "decoded";
    case TDibStatus::ShortFormat:
        return "format block shorter than its header";
    case TDibStatus::HeaderSize:
        return "info header size is not 40";
    case TDibStatus::Planes:
        return "planes is not 1";
    case TDibStatus::Dimensions:
        return "unusable width or height";
    case TDibStatus::BitCount:
        return "unsupported bits per pixel";
    case TDibStatus::Compression:
        return "unsupported compression";
    case TDibStatus::ColorTable:
        return "colour table or masks missing";
    case TDibStatus::ShortPixels:
        return "pixel data too short";
    case TDibStatus::Decode:
        return "pixel data not decodable";
    case TDibStatus::Convert:
        return "pixel format not available";
    case TDibStatus::NoMemory:
        return "out of memory";
    }
    return "unknown status";
}

namespace {

// The channel masks the BMP decoder maps onto a pixel format of its own.
bool MasksSupported(int bitCount, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // The 16-bit sets are 5-6-5, 5-5-5 and 4-4-4 with red in the highest bits; the same widths
    // with red and blue swapped are refused.
    if (bitCount == 16) {
        return (r == 0xF800 && g == 0x07E0 && b == 0x001F) ||
               (r == 0x7C00 && g == 0x03E0 && b == 0x001F) ||
               (r == 0x0F00 && g == 0x00F0 && b == 0x000F);
    }
    return (r == 0xFF000000 && g == 0x00FF0000 && b == 0x0000FF00) ||
           (r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF) ||
           (r == 0x0000FF00 && g == 0x00FF0000 && b == 0xFF000000) ||
           (r == 0x000000FF && g == 0x0000FF00 && b == 0x00FF0000);
}

} // namespace

TDibStatus CheckDibFormat(const void* info, std::size_t infoSize, TDibLayout* layout) {
    if (info == nullptr || infoSize < BitmapInfoHeaderBytes) {
        return TDibStatus::ShortFormat;
    }
    const auto* p = static_cast<const std::uint8_t*>(info);
    const BITMAPINFOHEADER h = ReadBitmapInfoHeader(p);
    if (h.biSize != BitmapInfoHeaderBytes) {
        return TDibStatus::HeaderSize;
    }
    if (h.biPlanes != 1) {
        return TDibStatus::Planes;
    }
    // INT32_MIN has no positive counterpart; everything else is bounded by FFmpeg's own limit.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) {
        return TDibStatus::Dimensions;
    }
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!FrameSizeAllowed(width, height) ||
        av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            nullptr) < 0) {
        return TDibStatus::Dimensions;
    }
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return TDibStatus::BitCount;
    }
    // Cannot wrap below zero, because blocks shorter than the header were turned away at the top.
    const std::size_t tableBytes = infoSize - BitmapInfoHeaderBytes;
    std::size_t entries = 0;
    switch (h.biCompression) {
    case BI_RGB:
        break;
    case BI_RLE8:
    case BI_RLE4:
        // Compressed DIBs are bottom-up by definition.
        if (bits != (h.biCompression == BI_RLE8 ? 8 : 4) || h.biHeight < 0) {
            return TDibStatus::Compression;
        }
        break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32) {
            return TDibStatus::Compression;
        }
        // Three masks of 4 bytes each follow the 40-byte header, so this test must come before the
        // reads at offsets 40, 44 and 48.
        if (tableBytes < 12) {
            return TDibStatus::ColorTable;
        }
        if (!MasksSupported(bits, Le32(p + 40), Le32(p + 44), Le32(p + 48))) {
            return TDibStatus::Compression;
        }
        break;
    default:
        return TDibStatus::Compression;
    }
    if (bits <= 8) {
        // The decoder takes biClrUsed entries when it is 1..2^n, else all 2^n of them.
        const std::size_t full = std::size_t{1} << bits;
        entries = (h.biClrUsed != 0 && h.biClrUsed <= full) ? h.biClrUsed : full;
        // An entry takes 4 bytes, and the division drops an incomplete last one. At 8 bits a
        // biClrUsed of 0 needs 256 entries, or 1024 bytes; a biClrUsed of 16 needs only 64 bytes.
        if (tableBytes / 4 < entries) {
            return TDibStatus::ColorTable;
        }
    }
    if (layout != nullptr) {
        layout->Width = width;
        layout->Height = height;
        layout->TopDown = h.biHeight < 0;
        layout->BitCount = bits;
        layout->Compression = h.biCompression;
        layout->ColorEntries = entries;
        // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
        // 32 = 4, so 16 bytes.
        layout->RowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
        const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
        // The length of run-length data does not follow from the dimensions, so 0 stands for no
        // known minimum.
        layout->ImageBytes = rle ? 0 : layout->RowBytes * static_cast<std::size_t>(height);
    }
    return TDibStatus::Ok;
}

TDibStatus CheckDib(const void* info, std::size_t infoSize, std::size_t bitsSize,
                    TDibLayout* layout) {
    // A local layout gives the size test its ImageBytes even when the caller passes null, and
    // leaves the caller's layout untouched on failure.
    TDibLayout l;
    const TDibStatus status = CheckDibFormat(info, infoSize, &l);
    if (status != TDibStatus::Ok) {
        return status;
    }
    // Extra bytes are accepted. For run-length data, whose ImageBytes is 0, only an empty block is
    // refused here.
    if (bitsSize == 0 || bitsSize < l.ImageBytes) {
        return TDibStatus::ShortPixels;
    }
    if (layout != nullptr) {
        *layout = l;
    }
    return TDibStatus::Ok;
}
