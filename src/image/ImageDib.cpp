#include "image/ImageDib.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/PlainYuv.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr std::size_t InfoHeaderBytes = 40;
constexpr std::size_t PaletteEntries = 256;

// Whether a palette picture shows any colour that is not fully opaque.
bool ShowsTransparency(const AVFrame* picture) {
    const auto* palette = reinterpret_cast<const std::uint32_t*>(picture->data[1]);
    bool used[PaletteEntries] = {};
    for (int y = 0; y < picture->height; ++y) {
        const std::uint8_t* row =
            picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
        for (int x = 0; x < picture->width; ++x) {
            used[row[x]] = true;
        }
    }
    for (std::size_t i = 0; i < PaletteEntries; ++i) {
        if (used[i] && (palette[i] >> 24) != 0xFF) {
            return true;
        }
    }
    return false;
}

// libswscale converts without resampling (sizes match); these flags only steer the colour
// conversion, as in the DIB decoder.
constexpr int SwsFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

// What libswscale may write past the end of a row: some of its converters store whole words,
// or eight pixels of a 1-bit source at once, beyond the last pixel.
constexpr std::size_t RowOverrun = 64;

// Bottom row first, as a DIB keeps them, each row's padding after its pixelBytes zero.
void FlipRows(std::uint8_t* bits, std::size_t rowBytes, std::size_t pixelBytes, std::size_t rows) {
    for (std::size_t y = 0; y < rows; ++y) {
        std::memset(bits + y * rowBytes + pixelBytes, 0, rowBytes - pixelBytes);
    }
    std::vector<std::uint8_t> row(rowBytes);
    for (std::size_t top = 0, bottom = rows - 1; rows > 1 && top < bottom; ++top, --bottom) {
        std::uint8_t* a = bits + top * rowBytes;
        std::uint8_t* b = bits + bottom * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

// The picture converted into bits, rows of rowBytes bottom-up. libswscale writes the rows top
// down, each one's overrun into the next, which is written after it, and the last one's into
// room given for it; then the rows are turned over.
void Convert(const AVFrame* picture, AVPixelFormat to, std::vector<std::uint8_t>& bits,
             std::size_t rowBytes, const std::string& fileName) {
    bool fullRange = picture->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat from =
        PlainYuvFormat(static_cast<AVPixelFormat>(picture->format), fullRange);
    SwsContext* sws = sws_getContext(picture->width, picture->height, from, picture->width,
                                     picture->height, to, SwsFlags, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
        throw EInvalidGraphic(fileName + " has a pixel format that cannot be converted");
    }
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (fullRange && sws_getColorspaceDetails(sws, &inverse, &srcRange, &table, &dstRange,
                                              &brightness, &contrast, &saturation) >= 0) {
        sws_setColorspaceDetails(sws, inverse, 1, table, dstRange, brightness, contrast,
                                 saturation);
    }
    const std::size_t imageBytes = rowBytes * static_cast<std::size_t>(picture->height);
    try {
        bits.resize(imageBytes + RowOverrun);
    } catch (const std::bad_alloc&) {
        sws_freeContext(sws);
        throw EOutOfResources("Out of memory");
    }
    std::uint8_t* dst[4] = {bits.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(rowBytes), 0, 0, 0};
    const int rows =
        sws_scale(sws, picture->data, picture->linesize, 0, picture->height, dst, dstStride);
    sws_freeContext(sws);
    bits.resize(imageBytes); // the room past the image is not the DIB's; the memory is kept
    if (rows != picture->height) {
        throw EInvalidGraphic(fileName + " has a pixel format that cannot be converted");
    }
    const std::size_t pixelBytes =
        static_cast<std::size_t>(picture->width) *
        static_cast<std::size_t>(av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(to))) / 8;
    FlipRows(bits.data(), rowBytes, pixelBytes, static_cast<std::size_t>(picture->height));
}

bool Opaque(const std::vector<std::uint8_t>& bgra) {
    for (std::size_t i = 3; i < bgra.size(); i += 4) {
        if (bgra[i] != 0xFF) {
            return false;
        }
    }
    return true;
}

// A 32-bit DIB becomes the 24-bit one of the same pixels.
void DropAlpha(TImageDib& dib) {
    const std::size_t width = static_cast<std::size_t>(dib.Width);
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> bits;
    try {
        bits.assign(rowBytes * static_cast<std::size_t>(dib.Height), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    for (std::size_t y = 0; y < static_cast<std::size_t>(dib.Height); ++y) {
        const std::uint8_t* from = dib.Bits.data() + y * width * 4;
        std::uint8_t* to = bits.data() + y * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            std::memcpy(to + 3 * x, from + 4 * x, 3);
        }
    }
    dib.Bits = std::move(bits);
    dib.BitCount = 24;
    PutLe16(dib.Info.data() + 14, 24);
    PutLe32(dib.Info.data() + 20, static_cast<std::uint32_t>(dib.Bits.size()));
}

// A 24-bit DIB of at most 256 colours becomes the 8-bit one, its colours in the order they
// first appear from the bottom row up; one of more colours stays as it is.
void Palettize(TImageDib& dib) {
    const std::size_t width = static_cast<std::size_t>(dib.Width);
    const std::size_t height = static_cast<std::size_t>(dib.Height);
    const std::size_t fromRow = (width * 3 + 3) / 4 * 4;
    const std::size_t toRow = (width + 3) / 4 * 4;
    std::vector<std::uint32_t> colours;
    std::vector<std::uint8_t> bits(toRow * height, 0);
    std::uint32_t last = 0xFFFFFFFF;
    std::uint8_t lastIndex = 0;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = dib.Bits.data() + y * fromRow + 3 * x;
            const std::uint32_t c = Le24(p);
            if (c != last) {
                std::size_t i = 0;
                while (i < colours.size() && colours[i] != c) {
                    ++i;
                }
                if (i == colours.size()) {
                    if (i == PaletteEntries) {
                        return;
                    }
                    colours.push_back(c);
                }
                last = c;
                lastIndex = static_cast<std::uint8_t>(i);
            }
            bits[y * toRow + x] = lastIndex;
        }
    }
    dib.Info.resize(InfoHeaderBytes + 4 * PaletteEntries, 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        PutLe32(dib.Info.data() + InfoHeaderBytes + 4 * i, colours[i]);
    }
    PutLe16(dib.Info.data() + 14, 8);
    PutLe32(dib.Info.data() + 20, static_cast<std::uint32_t>(bits.size()));
    PutLe32(dib.Info.data() + 32, PaletteEntries);
    dib.Bits = std::move(bits);
    dib.BitCount = 8;
}

// Packed RGB with channels narrower than 8 bits (5-6-5, 5-5-5, 4-4-4 and their kin).
bool NarrowRgb(const AVPixFmtDescriptor* desc) {
    if (desc == nullptr || !(desc->flags & AV_PIX_FMT_FLAG_RGB) ||
        (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_PLANAR | AV_PIX_FMT_FLAG_FLOAT)) ||
        desc->nb_components < 3) {
        return false;
    }
    for (int c = 0; c < desc->nb_components; ++c) {
        if (desc->comp[c].depth < 8) {
            return true;
        }
    }
    return false;
}

// Such a picture's channels on the 8-bit scale rounded to nearest (31 -> 255, 16 -> 132), as the
// DIB decoder widens 16-bit bitmaps; libswscale repeats the top bits instead, one off for some
// values. Writes B, G, R (and A when bytesPerPixel is 4) from the bottom row up.
void WidenNarrowRgb(const AVFrame* picture, const AVPixFmtDescriptor* desc, std::uint8_t* bottomRow,
                    std::size_t rowBytes, int bytesPerPixel) {
    const int width = picture->width;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(width));
    const int order[4] = {2, 1, 0, 3}; // component of each output byte: B, G, R, A
    for (int y = 0; y < picture->height; ++y) {
        std::uint8_t* row =
            bottomRow - static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes);
        for (int k = 0; k < bytesPerPixel; ++k) {
            const int c = order[k];
            if (c >= desc->nb_components) {
                for (int x = 0; x < width; ++x) {
                    row[x * bytesPerPixel + k] = 0xFF;
                }
                continue;
            }
            av_read_image_line2(line.data(), const_cast<const std::uint8_t**>(picture->data),
                                picture->linesize, desc, 0, y, c, width, 0, 4);
            const std::uint32_t max = (1u << desc->comp[c].depth) - 1;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = line[static_cast<std::size_t>(x)];
                row[x * bytesPerPixel + k] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
            }
        }
    }
}

} // namespace

int DibBitCountFor(const AVFrame* picture) {
    const auto format = static_cast<AVPixelFormat>(picture->format);
    if (format == AV_PIX_FMT_PAL8) {
        return ShowsTransparency(picture) ? 32 : 8;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        return 32;
    }
    if (desc != nullptr && desc->nb_components == 1) {
        return 8; // grey
    }
    return 24;
}

std::size_t StartDib(TImageDib& dib, int width, int height, int bitCount) {
    dib.Width = width;
    dib.Height = height;
    dib.BitCount = bitCount;
    const bool palette = bitCount == 8;
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
    const std::size_t imageBytes = rowBytes * static_cast<std::size_t>(height);
    try {
        dib.Info.assign(InfoHeaderBytes + (palette ? 4 * PaletteEntries : 0), 0);
        dib.Bits.reserve(imageBytes + RowOverrun);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    std::uint8_t* h = dib.Info.data();
    PutLe32(h, InfoHeaderBytes);
    PutLe32(h + 4, static_cast<std::uint32_t>(width));
    PutLe32(h + 8, static_cast<std::uint32_t>(height));
    PutLe16(h + 12, 1);
    PutLe16(h + 14, static_cast<unsigned>(bitCount));
    PutLe32(h + 20, static_cast<std::uint32_t>(imageBytes));
    if (palette) {
        PutLe32(h + 32, PaletteEntries);
    }
    return imageBytes;
}

TImageDib PictureToDib(const AVFrame* picture, const std::string& fileName, bool paletteKind) {
    TImageDib dib;
    PictureToDib(picture, fileName, paletteKind, dib);
    return dib;
}

void PictureToDib(const AVFrame* picture, const std::string& fileName, bool paletteKind,
                  TImageDib& dib) {
    const std::size_t imageBytes =
        StartDib(dib, picture->width, picture->height, DibBitCountFor(picture));
    const auto format = static_cast<AVPixelFormat>(picture->format);
    const bool palette = dib.BitCount == 8;
    const std::size_t rowBytes = imageBytes / static_cast<std::size_t>(dib.Height);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // libswscale's conversion writes every byte of the rows, and FlipRows their padding; the
    // others write the pixels alone.
    const bool converted = !(palette && format == AV_PIX_FMT_PAL8) && !NarrowRgb(desc);
    try {
        if (converted) {
            dib.Bits.resize(imageBytes); // a block of the size before is not cleared first
        } else {
            dib.Bits.assign(imageBytes, 0);
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    std::uint8_t* h = dib.Info.data();

    std::uint8_t* bottomRow = dib.Bits.data() + (imageBytes - rowBytes);
    if (palette && format == AV_PIX_FMT_PAL8) {
        const auto* colours = reinterpret_cast<const std::uint32_t*>(picture->data[1]);
        for (std::size_t i = 0; i < PaletteEntries; ++i) {
            PutLe32(h + InfoHeaderBytes + 4 * i, colours[i] & 0x00FFFFFF); // B, G, R, 0
        }
        for (int y = 0; y < dib.Height; ++y) {
            std::memcpy(bottomRow -
                            static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes),
                        picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                        static_cast<std::size_t>(dib.Width));
        }
        return;
    }
    if (palette) { // grey: the ramp, and the levels as indexes
        for (std::uint32_t i = 0; i < PaletteEntries; ++i) {
            PutLe32(h + InfoHeaderBytes + 4 * i, i | i << 8 | i << 16);
        }
        Convert(picture, AV_PIX_FMT_GRAY8, dib.Bits, rowBytes, fileName);
        return;
    }
    if (NarrowRgb(desc)) {
        WidenNarrowRgb(picture, desc, bottomRow, rowBytes, dib.BitCount / 8);
    } else {
        Convert(picture, dib.BitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, dib.Bits,
                rowBytes, fileName);
    }
    if (dib.BitCount == 32 && Opaque(dib.Bits)) {
        DropAlpha(dib); // an alpha channel that is opaque everywhere says nothing
        if (paletteKind) {
            Palettize(dib);
        }
    }
}
