// Photos with an EXIF Orientation tag, made in code for the tests of the image reader and of the
// display: a picture of four coloured quadrants (its corners tell all eight orientations apart)
// with the tag written into the kind's own EXIF place.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "PngFixtures.h"
#include "common/ByteOrder.h"
#include "image/ImageReader.h"
#include "support/ImageFiles.h"

// The quadrants' colours as B, G, R: top-left red, top-right green, bottom-left blue,
// bottom-right yellow.
constexpr std::array<std::array<uint8_t, 3>, 4> QuadrantColours = {
    {{40, 40, 220}, {40, 200, 40}, {220, 40, 40}, {50, 230, 230}}};

inline TRgba Quadrants(int width, int height) {
    TRgba p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& c = QuadrantColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            p.bgra.insert(p.bgra.end(), {c[0], c[1], c[2], 255});
        }
    }
    return p;
}

namespace orientation_detail {

// TIFF fields in the byte order its header names.
inline void Put16(std::vector<uint8_t>& b, uint32_t v, bool big) {
    big ? AppendBE16(b, v) : AppendLE16(b, v);
}

inline void Put32(std::vector<uint8_t>& b, uint32_t v, bool big) {
    big ? AppendBE32(b, v) : AppendLE32(b, v);
}

inline uint32_t Get16(const std::vector<uint8_t>& b, size_t at, bool big) {
    return big ? BE16At(b, at) : LE16At(b, at);
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at, bool big) {
    return big ? BE32At(b, at) : LE32At(b, at);
}

// A TIFF structure of one directory holding the Orientation tag alone.
inline std::vector<uint8_t> ExifBlock(int orientation, bool big) {
    std::vector<uint8_t> b =
        big ? std::vector<uint8_t>{'M', 'M', 0, 42} : std::vector<uint8_t>{'I', 'I', 42, 0};
    Put32(b, 8, big);
    Put16(b, 1, big);
    Put16(b, 0x0112, big);
    Put16(b, 3, big); // SHORT
    Put32(b, 1, big);
    Put16(b, uint32_t(orientation), big);
    Put16(b, 0, big);
    Put32(b, 0, big); // no next directory
    return b;
}

// A WebP in the extended form, which alone carries EXIF, with the block at its end.
inline std::vector<uint8_t> WebpWithExif(const std::vector<uint8_t>& webp,
                                         const std::vector<uint8_t>& block, int width, int height) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    if (std::memcmp(webp.data() + 12, "VP8X", 4) == 0) {
        out.insert(out.end(), webp.begin() + 12, webp.end());
        out[20] |= 0x08;
    } else {
        out.insert(out.end(), {'V', 'P', '8', 'X', 10, 0, 0, 0, 0x08, 0, 0, 0});
        for (int side : {width - 1, height - 1}) {
            out.resize(out.size() + 3);
            PutLe24(out.data() + out.size() - 3, static_cast<uint32_t>(side));
        }
        out.insert(out.end(), webp.begin() + 12, webp.end());
    }
    out.insert(out.end(), {'E', 'X', 'I', 'F'});
    Put32(out, uint32_t(block.size()), false);
    out.insert(out.end(), block.begin(), block.end());
    if (block.size() % 2 != 0) {
        out.push_back(0);
    }
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = uint8_t(riff >> (8 * i));
    }
    return out;
}

// A TIFF whose first directory, copied to its end, gains the Orientation tag.
inline std::vector<uint8_t> TiffWithOrientation(std::vector<uint8_t> tiff, int orientation) {
    const bool big = tiff[0] == 'M';
    const uint32_t ifd = Get32(tiff, 4, big);
    const uint32_t count = Get16(tiff, ifd, big);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = ifd + 2 + 12 * i;
        if (Get16(tiff, at, big) != 0x0112) {
            entries.push_back({Get16(tiff, at, big), {tiff.begin() + at, tiff.begin() + at + 12}});
        }
    }
    std::vector<uint8_t> tag;
    Put16(tag, 0x0112, big);
    Put16(tag, 3, big);
    Put32(tag, 1, big);
    Put16(tag, uint32_t(orientation), big);
    Put16(tag, 0, big);
    entries.push_back({0x0112, tag});
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (tiff.size() % 2 != 0) {
        tiff.push_back(0);
    }
    const uint32_t moved = uint32_t(tiff.size());
    Put16(tiff, uint32_t(entries.size()), big);
    for (const auto& e : entries) {
        tiff.insert(tiff.end(), e.second.begin(), e.second.end());
    }
    Put32(tiff, 0, big);
    std::vector<uint8_t> offset;
    Put32(offset, moved, big);
    std::copy(offset.begin(), offset.end(), tiff.begin() + 4);
    return tiff;
}

} // namespace orientation_detail

// The file of the given kind ("jpeg", "png", "webp" or "tiff", as libavcodec's encoders wrote
// it) with the Orientation tag set: in a JPEG an APP1 "Exif" segment after the start of image,
// in a PNG an eXIf chunk after its header, in a WebP an EXIF chunk (the file made extended), in
// a TIFF its first directory. Empty when file is.
inline std::vector<uint8_t> WithExif(const std::string& kind, const std::vector<uint8_t>& file,
                                     int orientation) {
    using namespace orientation_detail;
    if (file.empty()) {
        return file;
    }
    if (kind == "tiff") {
        return TiffWithOrientation(file, orientation);
    }
    if (kind == "jpeg") {
        const std::vector<uint8_t> block = ExifBlock(orientation, true);
        std::vector<uint8_t> segment = {0xFF, 0xE1};
        Put16(segment, uint32_t(2 + 6 + block.size()), true);
        segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
        segment.insert(segment.end(), block.begin(), block.end());
        std::vector<uint8_t> out(file.begin(), file.begin() + 2);
        out.insert(out.end(), segment.begin(), segment.end());
        out.insert(out.end(), file.begin() + 2, file.end());
        return out;
    }
    if (kind == "png") {
        const std::vector<uint8_t> chunk = PngChunk("eXIf", ExifBlock(orientation, false));
        std::vector<uint8_t> out(file.begin(), file.begin() + 33);
        out.insert(out.end(), chunk.begin(), chunk.end());
        out.insert(out.end(), file.begin() + 33, file.end());
        return out;
    }
    // The canvas of a lossless bitstream, or of a lossy one.
    const bool lossless = std::memcmp(file.data() + 12, "VP8L", 4) == 0;
    const uint32_t bits = Get32(file, 21, false);
    const int width = lossless ? int(bits & 0x3FFF) + 1 : int(Get16(file, 26, false) & 0x3FFF);
    const int height =
        lossless ? int(bits >> 14 & 0x3FFF) + 1 : int(Get16(file, 28, false) & 0x3FFF);
    return WebpWithExif(file, ExifBlock(orientation, false), width, height);
}

// Sets the width and height of a JPEG's baseline frame header.
inline void SetJpegSize(std::vector<uint8_t>& jpeg, uint32_t width, uint32_t height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            SetBE16(jpeg, i + 5, height);
            SetBE16(jpeg, i + 7, width);
            return;
        }
    }
}

// The DIB's pixels as 24-bit BGR, top row first.
inline TPicture DibPicture(const TImageDib& dib) {
    TPicture p;
    p.width = dib.Width;
    p.height = dib.Height;
    const size_t rowBytes = (size_t(dib.Width) * dib.BitCount + 31) / 32 * 4;
    for (int y = 0; y < dib.Height; ++y) {
        const uint8_t* row = dib.Bits.data() + rowBytes * size_t(dib.Height - 1 - y);
        for (int x = 0; x < dib.Width; ++x) {
            const uint8_t* px = dib.BitCount == 8 ? dib.Info.data() + 40 + 4 * row[x]
                                                  : row + size_t(x) * (dib.BitCount / 8);
            p.bgr.insert(p.bgr.end(), px, px + 3);
        }
    }
    return p;
}

// One pixel of a picture, as a picture of its own.
inline TPicture PixelOf(const TPicture& p, int x, int y) {
    const auto at = p.bgr.begin() + (size_t(y) * p.width + x) * 3;
    return {1, 1, {at, at + 3}};
}

// Points a few pixels inside each corner: top-left, top-right, bottom-left, bottom-right.
inline std::vector<std::pair<int, int>> Corners(int width, int height) {
    return {{3, 3}, {width - 4, 3}, {3, height - 4}, {width - 4, height - 4}};
}
