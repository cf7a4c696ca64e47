#include "image/ImageHeader.h"
#include "common/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/FrameLimit.h"
#include "image/HeifImage.h"
#include "image/ImageOrientation.h"
#include "image/ImageSource.h"
#include "image/ImageWalk.h"

namespace {

using TSize = std::optional<TDeclaredSize>;

TSize Sized(std::int64_t width, std::int64_t height) {
    if (width == 0 || height == 0) {
        return std::nullopt; // said elsewhere in the file, or nowhere
    }
    return TDeclaredSize{width, height};
}

// Kinds whose header keeps the size at fixed places: PNG and APNG in IHDR, the first chunk;
// GIF in the logical screen, the size of every frame its decoder gives; QOI; TGA.
struct TFixedHeader {
    const char* Kind;
    std::size_t WidthAt;
    std::size_t HeightAt;
    bool Wide;                 // 32-bit big-endian sides, else 16-bit little-endian
    const char* Tag = nullptr; // the four bytes before the sides, where there are such
};
constexpr TFixedHeader FixedHeaders[] = {
    {"png", 16, 20, true, "IHDR"}, {"apng", 16, 20, true, "IHDR"}, {"gif", 6, 8, false},
    {"qoi", 4, 8, true},           {"tga", 12, 14, false},
};

TSize FixedSize(const TFixedHeader& f, TImageSource& s) {
    std::uint8_t h[24];
    if (!s.ReadAll(0, h, f.HeightAt + (f.Wide ? 4 : 2)) ||
        (f.Tag != nullptr && std::memcmp(h + f.WidthAt - 4, f.Tag, 4) != 0)) {
        return std::nullopt;
    }
    const auto side = [&](std::size_t at) { return f.Wide ? Be32(h + at) : Le16(h + at); };
    return Sized(side(f.WidthAt), side(f.HeightAt));
}

// JPEG: the frame header, found by walking the segments before it by their lengths.
TSize JpegSize(TImageSource& s) {
    TSize size;
    WalkJpegSegments(s, [&](std::uint8_t marker, std::uint64_t at, std::uint32_t) {
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        std::uint8_t m[9];
        if (frameHeader && s.ReadAll(at, m, sizeof m)) {
            size = Sized(Be16(m + 7), Be16(m + 5));
        }
        return !frameHeader;
    });
    return size;
}

// BMP: the info header, of the OS/2 form with 16-bit sides or any later one with 32-bit sides.
TSize BmpSize(TImageSource& s) {
    std::uint8_t h[26];
    if (!s.ReadAll(0, h, sizeof h)) {
        return std::nullopt;
    }
    if (Le32(h + 14) == 12) {
        return Sized(Le16(h + 18), Le16(h + 20));
    }
    return Sized(static_cast<std::int32_t>(Le32(h + 18)), static_cast<std::int32_t>(Le32(h + 22)));
}

// WebP: the canvas of the extended header, or the frame of a simple lossy or lossless file.
TSize WebpSize(TImageSource& s) {
    std::uint8_t h[30];
    if (!s.ReadAll(0, h, sizeof h) || std::memcmp(h, "RIFF", 4) != 0 ||
        std::memcmp(h + 8, "WEBP", 4) != 0) {
        return std::nullopt;
    }
    if (std::memcmp(h + 12, "VP8X", 4) == 0) {
        return Sized(std::int64_t{Le24(h + 24)} + 1, std::int64_t{Le24(h + 27)} + 1);
    }
    if (std::memcmp(h + 12, "VP8 ", 4) == 0 && h[23] == 0x9D && h[24] == 0x01 && h[25] == 0x2A) {
        return Sized(Le16(h + 26) & 0x3FFF, Le16(h + 28) & 0x3FFF);
    }
    if (std::memcmp(h + 12, "VP8L", 4) == 0 && h[20] == 0x2F) {
        const std::uint32_t bits = Le32(h + 21);
        return Sized((bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
    }
    return std::nullopt;
}

// TIFF: the width and length tags of the first directory, wherever in the file it is.
TSize TiffSize(TImageSource& s) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    const bool read = WalkTiffDirectory(s, [&](std::uint32_t tag, std::uint32_t value) {
        width = tag == 256 ? value : width;
        height = tag == 257 ? value : height;
    });
    return read ? Sized(width, height) : std::nullopt;
}

// The portable any-maps: "P1" to "P6" and then the width and height as text, or "P7" and then
// lines of names and values up to ENDHDR; blanks and comments anywhere between.
TSize AnymapSize(TImageSource& s) {
    std::uint8_t text[4096];
    const std::size_t size = s.ReadAt(0, text, sizeof text);
    std::size_t at = 2;
    const auto word = [&] {
        std::string w;
        for (;;) {
            while (at < size && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
                ++at;
            }
            if (at >= size || text[at] != '#') {
                break;
            }
            while (at < size && text[at] != '\n' && text[at] != '\r') {
                ++at;
            }
        }
        while (at < size && text[at] > ' ' && w.size() < 16) {
            w += static_cast<char>(text[at++]);
        }
        return w;
    };
    const auto number = [](const std::string& w) -> std::int64_t {
        if (w.empty() || w.size() > 10 || w.find_first_not_of("0123456789") != std::string::npos) {
            return 0;
        }
        return std::stoll(w);
    };
    if (size < 3 || text[0] != 'P') {
        return std::nullopt;
    }
    if (text[1] != '7') {
        const std::int64_t width = number(word());
        return Sized(width, number(word()));
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    for (std::string w = word(); !w.empty() && w != "ENDHDR"; w = word()) {
        width = w == "WIDTH" ? number(word()) : width;
        height = w == "HEIGHT" ? number(word()) : height;
    }
    return Sized(width, height);
}

// XWD: the pixmap's sides follow the header size, version, format and depth, always big-endian
// as its decoder reads them.
TSize XwdSize(TImageSource& s) {
    std::uint8_t h[24];
    if (!s.ReadAll(0, h, sizeof h)) {
        return std::nullopt;
    }
    return Sized(Be32(h + 16), Be32(h + 20));
}

// DPX: the image information header at 768, in the byte order the magic number shows.
TSize DpxSize(TImageSource& s) {
    std::uint8_t h[780];
    if (!s.ReadAll(0, h, sizeof h) ||
        (std::memcmp(h, "SDPX", 4) != 0 && std::memcmp(h, "XPDS", 4) != 0)) {
        return std::nullopt;
    }
    const bool big = h[0] == 'S';
    const auto u32 = [big](const std::uint8_t* p) { return big ? Be32(p) : Le32(p); };
    return Sized(u32(h + 772), u32(h + 776));
}

// VBN: the sides follow the magic number and the version.
TSize VbnSize(TImageSource& s) {
    std::uint8_t h[20];
    if (!s.ReadAll(0, h, sizeof h) || Le32(h) != 0x900DF11E) {
        return std::nullopt;
    }
    return Sized(Le32(h + 12), Le32(h + 16));
}

// JPEG 2000: the codestream's SIZ segment, with the image's offset on its grid taken off; in a
// JP2 file, the header box's image header, or the codestream box.
TSize J2kSize(TImageSource& s) {
    const auto codestream = [&s](std::uint64_t at) -> TSize {
        std::uint8_t h[24];
        if (!s.ReadAll(at, h, sizeof h) || Be32(h) != 0xFF4FFF51) {
            return std::nullopt;
        }
        const auto side = [](std::uint32_t end, std::uint32_t from) {
            return std::int64_t{end} - std::int64_t{from};
        };
        return Sized(side(Be32(h + 8), Be32(h + 16)), side(Be32(h + 12), Be32(h + 20)));
    };
    if (const TSize bare = codestream(0)) {
        return bare;
    }
    constexpr int MaxBoxes = 64; // a JP2 file has a handful before its codestream
    std::uint64_t at = 0;
    std::uint64_t end = s.Size();
    for (int i = 0; i < MaxBoxes && at + 8 <= end; ++i) {
        std::uint8_t b[16];
        if (!s.ReadAll(at, b, sizeof b)) {
            return std::nullopt;
        }
        std::uint64_t length = Be32(b);
        std::uint64_t content = at + 8;
        if (length == 1) {
            length = Be64(b + 8);
            content += 8;
        } else if (length == 0) {
            length = end - at;
        }
        if (std::memcmp(b + 4, "jp2c", 4) == 0) {
            return codestream(content);
        }
        if (std::memcmp(b + 4, "jp2h", 4) == 0) {
            end = std::min(end, at + length); // look inside it
            at = content;
            continue;
        }
        if (std::memcmp(b + 4, "ihdr", 4) == 0) {
            std::uint8_t h[8];
            return s.ReadAll(content, h, sizeof h) ? Sized(Be32(h + 4), Be32(h)) : std::nullopt;
        }
        if (length < 8) {
            return std::nullopt;
        }
        at += length;
    }
    return std::nullopt;
}

// PSD: the file header, big-endian.
TSize PsdSize(TImageSource& s) {
    std::uint8_t h[22];
    if (!s.ReadAll(0, h, sizeof h) || std::memcmp(h, "8BPS", 4) != 0) {
        return std::nullopt;
    }
    return Sized(Be32(h + 18), Be32(h + 14));
}

// PGX: "PG", the byte order, the depth with its sign, the width and the height, as text.
TSize PgxSize(TImageSource& s) {
    std::uint8_t text[64];
    const std::size_t size = s.ReadAt(0, text, sizeof text);
    std::int64_t numbers[3] = {};
    int found = 0;
    for (std::size_t at = 5; at < size && found < 3;) { // past "PG ML"
        if (text[at] >= '0' && text[at] <= '9') {
            std::int64_t n = 0;
            for (; at < size && text[at] >= '0' && text[at] <= '9' && n < (1 << 30); ++at) {
                n = n * 10 + (text[at] - '0');
            }
            numbers[found++] = n;
        } else if (text[at] == ' ' || text[at] == '+' || text[at] == '-' || text[at] == '\t') {
            ++at;
        } else {
            return std::nullopt;
        }
    }
    if (size < 5 || std::memcmp(text, "PG", 2) != 0 || found < 3) {
        return std::nullopt;
    }
    return Sized(numbers[1], numbers[2]);
}

struct THeaderReader {
    const char* Kind;
    TSize (*Read)(TImageSource& s);
};
constexpr THeaderReader HeaderReaders[] = {
    {"jpeg", JpegSize},  {"bmp", BmpSize},    {"webp", WebpSize},  {"tiff", TiffSize},
    {"ppm", AnymapSize}, {"pgm", AnymapSize}, {"pbm", AnymapSize}, {"pam", AnymapSize},
    {"xwd", XwdSize},    {"dpx", DpxSize},    {"vbn", VbnSize},    {"j2k", J2kSize},
    {"psd", PsdSize},    {"pgx", PgxSize},    {"heic", HeifSize},  {"avif", HeifSize},
};

} // namespace

std::optional<TDeclaredSize> DeclaredSize(const std::string& kind, TImageSource& source) {
    return DeclaredSize(kind, source, ImageOrientation(kind, source));
}

std::optional<TDeclaredSize> DeclaredSize(const std::string& kind, TImageSource& source,
                                          int orientation) {
    TSize size;
    for (const TFixedHeader& f : FixedHeaders) {
        size = kind == f.Kind ? FixedSize(f, source) : size;
    }
    for (const THeaderReader& r : HeaderReaders) {
        size = kind == r.Kind ? r.Read(source) : size;
    }
    if (size && SwapsSides(orientation)) {
        std::swap(size->Width, size->Height);
    }
    return size;
}

std::vector<TSplicedSource::TPart> PngWithoutBulkyMetadata(TImageSource& source) {
    constexpr std::uint64_t BulkyBytes = 64 << 10;
    std::vector<TSplicedSource::TPart> parts;
    std::uint64_t keptFrom = 0;
    WalkPngChunks(source, [&](const std::uint8_t* type, std::uint64_t data, std::uint32_t length) {
        const bool imageData = std::memcmp(type, "IDAT", 4) == 0 ||
                               std::memcmp(type, "fdAT", 4) == 0 ||
                               std::memcmp(type, "IEND", 4) == 0;
        if (imageData) {
            return false;
        }
        // Compressed text and colour profiles are inflated whole into memory, whatever their
        // size: a few kilobytes of them can hold gigabytes.
        const bool compressed = std::memcmp(type, "zTXt", 4) == 0 ||
                                std::memcmp(type, "iTXt", 4) == 0 ||
                                std::memcmp(type, "iCCP", 4) == 0;
        const bool ancillary = (type[0] & 0x20) != 0;
        if (compressed || (ancillary && length > BulkyBytes)) {
            const std::uint64_t at = data - 8;
            parts.push_back({keptFrom, at - keptFrom});
            keptFrom = data + length + 4;
        }
        return true;
    });
    parts.push_back({keptFrom, source.Size() - keptFrom});
    return parts;
}

std::uint64_t DecoderWorkingBytes(const std::string& kind, TImageSource& source) {
    std::uint64_t bytes = 0;
    if (kind != "jpeg") {
        return bytes;
    }
    WalkJpegSegments(source, [&](std::uint8_t marker, std::uint64_t at, std::uint32_t) {
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        const bool progressive =
            marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        std::uint8_t h[10 + 3 * 255];
        if (!progressive || !source.ReadAll(at, h, 10) || !source.ReadAll(at, h, 10 + 3 * h[9])) {
            return !frameHeader;
        }
        const std::uint64_t width = Be16(h + 7);
        const std::uint64_t height = Be16(h + 5);
        std::uint64_t hMax = 1;
        std::uint64_t vMax = 1;
        for (int i = 0; i < h[9]; ++i) {
            hMax = std::max<std::uint64_t>(hMax, h[11 + 3 * i] >> 4);
            vMax = std::max<std::uint64_t>(vMax, h[11 + 3 * i] & 0x0F);
        }
        // Blocks of 8 x 8 coefficients, in macroblocks of the largest sampling factors.
        const std::uint64_t across = (width + 8 * hMax - 1) / (8 * hMax);
        const std::uint64_t down = (height + 8 * vMax - 1) / (8 * vMax);
        for (int i = 0; i < h[9]; ++i) {
            bytes += across * (h[11 + 3 * i] >> 4) * down * (h[11 + 3 * i] & 0x0F) * 64 * 2;
        }
        return false;
    });
    return bytes;
}

bool IsAnimatedWebp(TImageSource& source) {
    std::uint8_t h[21];
    return source.ReadAll(0, h, sizeof h) && std::memcmp(h, "RIFF", 4) == 0 &&
           std::memcmp(h + 8, "WEBPVP8X", 8) == 0 && (h[20] & 0x02) != 0;
}

std::uint64_t ImageDataBudget(const std::optional<TDeclaredSize>& size) {
    // Metadata (colour profiles, EXIF, thumbnails) rarely passes a megabyte.
    constexpr std::uint64_t MetadataBytes = 16 << 20;
    // The least compressible codings: 16-bit RGBA stored as it is, JPEG's Huffman codes of
    // noise at its finest quantisation with every 0xFF byte stuffed.
    constexpr std::uint64_t BytesPerPixel = 32;
    if (!size) {
        return MetadataBytes;
    }
    const auto side = [](std::int64_t v) { return static_cast<std::uint64_t>(v < 0 ? -v : v); };
    const std::uint64_t w = std::min<std::uint64_t>(side(size->Width), MaxFrameSide + 1);
    const std::uint64_t h = std::min<std::uint64_t>(side(size->Height), MaxFrameSide + 1);
    return w * h * BytesPerPixel + MetadataBytes;
}
