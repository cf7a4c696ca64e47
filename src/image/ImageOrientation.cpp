#include "image/ImageOrientation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "image/ImageWalk.h"

namespace {

// The Orientation tag of the TIFF structure that starts the source.
int TiffOrientation(TImageSource& tiff) {
    int orientation = 1;
    WalkTiffDirectory(tiff, [&](std::uint32_t tag, std::uint32_t value) {
        if (tag == 0x0112 && value >= 1 && value <= 8) {
            orientation = static_cast<int>(value);
        }
    });
    return orientation;
}

// The orientation in an EXIF block of the source, which may begin with the "Exif\0\0" of a
// JPEG segment.
int ExifOrientation(TImageSource& source, std::uint64_t at, std::uint64_t length) {
    std::uint8_t prefix[6];
    if (length >= sizeof prefix && source.ReadAll(at, prefix, sizeof prefix) &&
        std::memcmp(prefix, "Exif\0\0", sizeof prefix) == 0) {
        at += sizeof prefix;
        length -= sizeof prefix;
    }
    TSplicedSource block(source, {{at, length}});
    return TiffOrientation(block);
}

int JpegOrientation(TImageSource& source) {
    int orientation = 1;
    WalkJpegSegments(source, [&](std::uint8_t marker, std::uint64_t at, std::uint32_t length) {
        std::uint8_t id[6];
        if (marker != 0xE1 || length < 2 + sizeof id || !source.ReadAll(at + 4, id, sizeof id) ||
            std::memcmp(id, "Exif\0\0", sizeof id) != 0) {
            return true; // not the EXIF segment (XMP is an APP1 too)
        }
        orientation = ExifOrientation(source, at + 4, length - 2);
        return false;
    });
    return orientation;
}

// A PNG's eXIf chunk comes before its image data, but readers take one after it too.
int PngOrientation(TImageSource& source) {
    int orientation = 1;
    WalkPngChunks(source, [&](const std::uint8_t* type, std::uint64_t data, std::uint32_t length) {
        if (std::memcmp(type, "eXIf", 4) != 0) {
            return true;
        }
        orientation = ExifOrientation(source, data, length);
        return false;
    });
    return orientation;
}

// A WebP's EXIF chunk follows its image data.
int WebpOrientation(TImageSource& source) {
    int orientation = 1;
    WalkRiffChunks(source,
                   [&](const std::uint8_t* fourcc, std::uint64_t data, std::uint32_t length) {
                       if (std::memcmp(fourcc, "EXIF", 4) != 0) {
                           return true;
                       }
                       orientation = ExifOrientation(source, data, length);
                       return false;
                   });
    return orientation;
}

std::size_t RowBytes(int width, int bitCount) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// Writes the shown picture, width x height, into to: pixel (x, y) of it (from the top-left) is
// the stored pixel the orientation maps it from. Both are bottom-up DIB rows of N bytes a pixel.
// Worked in tiles, so that a quarter turn reads and writes each within a few cache lines.
template <std::size_t N>
void Remap(const std::uint8_t* from, std::size_t fromRow, int storedWidth, int storedHeight,
           std::uint8_t* to, std::size_t toRow, int width, int height, int orientation) {
    constexpr int Tile = 64;
    const auto stored = [&](int x, int y) {
        return from + static_cast<std::size_t>(storedHeight - 1 - y) * fromRow +
               static_cast<std::size_t>(x) * N;
    };
    for (int ty = 0; ty < height; ty += Tile) {
        for (int tx = 0; tx < width; tx += Tile) {
            for (int y = ty; y < std::min(ty + Tile, height); ++y) {
                std::uint8_t* row = to + static_cast<std::size_t>(height - 1 - y) * toRow;
                for (int x = tx; x < std::min(tx + Tile, width); ++x) {
                    int sx = x;
                    int sy = y;
                    switch (orientation) {
                    case 2:
                        sx = storedWidth - 1 - x;
                        break;
                    case 3:
                        sx = storedWidth - 1 - x;
                        sy = storedHeight - 1 - y;
                        break;
                    case 4:
                        sy = storedHeight - 1 - y;
                        break;
                    case 5:
                        sx = y;
                        sy = x;
                        break;
                    case 6:
                        sx = y;
                        sy = storedHeight - 1 - x;
                        break;
                    case 7:
                        sx = storedWidth - 1 - y;
                        sy = storedHeight - 1 - x;
                        break;
                    case 8:
                        sx = storedWidth - 1 - y;
                        sy = x;
                        break;
                    default:
                        break;
                    }
                    std::memcpy(row + static_cast<std::size_t>(x) * N, stored(sx, sy), N);
                }
            }
        }
    }
}

} // namespace

int ImageOrientation(const std::string& kind, TImageSource& source) {
    if (kind == "jpeg") {
        return JpegOrientation(source);
    }
    if (kind == "png" || kind == "apng") {
        return PngOrientation(source);
    }
    if (kind == "webp") {
        return WebpOrientation(source);
    }
    if (kind == "tiff") {
        return TiffOrientation(source);
    }
    return 1;
}

void OrientDib(TImageDib& dib, int orientation, std::vector<std::uint8_t>& scratch) {
    if (orientation < 2 || orientation > 8 || dib.Width <= 0 || dib.Height <= 0) {
        return;
    }
    const int width = SwapsSides(orientation) ? dib.Height : dib.Width;
    const int height = SwapsSides(orientation) ? dib.Width : dib.Height;
    const std::size_t fromRow = RowBytes(dib.Width, dib.BitCount);
    const std::size_t toRow = RowBytes(width, dib.BitCount);
    const std::size_t pixelBytes = static_cast<std::size_t>(dib.BitCount) / 8;
    // The room past the rows that the image reader's blocks always have (see ImageDib.cpp).
    constexpr std::size_t RowOverrun = 64;
    try {
        scratch.reserve(toRow * static_cast<std::size_t>(height) + RowOverrun);
        scratch.resize(toRow * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    for (int y = 0; y < height; ++y) { // the padding of each row stays zero
        std::memset(scratch.data() + static_cast<std::size_t>(y) * toRow + width * pixelBytes, 0,
                    toRow - width * pixelBytes);
    }
    const auto remap = pixelBytes == 1 ? &Remap<1> : pixelBytes == 3 ? &Remap<3> : &Remap<4>;
    remap(dib.Bits.data(), fromRow, dib.Width, dib.Height, scratch.data(), toRow, width, height,
          orientation);
    std::swap(dib.Bits, scratch);
    dib.Width = width;
    dib.Height = height;
    PutLe32(dib.Info.data() + 4, static_cast<std::uint32_t>(width));
    PutLe32(dib.Info.data() + 8, static_cast<std::uint32_t>(height));
    PutLe32(dib.Info.data() + 20, static_cast<std::uint32_t>(dib.Bits.size()));
}
