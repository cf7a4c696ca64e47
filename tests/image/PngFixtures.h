// PNG files put together in code chunk by chunk, for pictures no encoder would write: data
// that inflates far past its picture, pictures of gigabytes in a megabyte.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/crc.h>
}

#include "support/Fixtures.h"

inline std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c;
    AppendBE32(c, uint32_t(data.size()));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    AppendBE32(c, ~av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), ~0u, c.data() + 4, c.size() - 4));
    return c;
}

// A zlib stream of bytes zero bytes, made in a moment however many they are: a mebibyte of
// zeros compressed once and flushed fully, so that the same compressed bytes stand for every
// further mebibyte.
inline std::vector<uint8_t> ZerosZlib(uint64_t bytes) {
    constexpr uint64_t Piece = 1 << 20;
    std::vector<uint8_t> zeros(Piece, 0);
    std::vector<uint8_t> out(2 * Piece);
    z_stream z{};
    deflateInit(&z, 9);
    const auto deflateSome = [&](uint64_t n, int flush) {
        z.next_in = zeros.data();
        z.avail_in = uInt(n);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        return std::vector<uint8_t>(out.data(), out.data() + (out.size() - z.avail_out));
    };
    std::vector<uint8_t> stream = deflateSome(0, Z_FULL_FLUSH); // the stream's header
    const std::vector<uint8_t> piece = deflateSome(Piece, Z_FULL_FLUSH);
    for (uint64_t i = 0; i < bytes / Piece; ++i) {
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    const std::vector<uint8_t> rest = deflateSome(bytes % Piece, Z_FULL_FLUSH);
    stream.insert(stream.end(), rest.begin(), rest.end());
    deflateEnd(&z);
    stream.insert(stream.end(), {0x03, 0x00}); // the last block, empty
    // The Adler-32 of zeros: 1 and the count.
    AppendBE32(stream, uint32_t(bytes % 65521) << 16 | 1);
    return stream;
}

struct TPngShape {
    uint32_t width = 8;
    uint32_t height = 8;
    uint8_t depth = 8;
    uint8_t colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    uint8_t interlace = 0;
};

inline std::vector<uint8_t> PngHeader(const TPngShape& s) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    AppendBE32(ihdr, s.width);
    AppendBE32(ihdr, s.height);
    ihdr.insert(ihdr.end(), {s.depth, s.colourType, 0, 0, s.interlace});
    const std::vector<uint8_t> c = PngChunk("IHDR", ihdr);
    png.insert(png.end(), c.begin(), c.end());
    return png;
}

// A PNG of the shape whose image data is the stream, in IDAT chunks of at most chunkBytes.
inline std::vector<uint8_t> PngOfStream(const TPngShape& s, const std::vector<uint8_t>& stream,
                                        size_t chunkBytes = size_t{1} << 30) {
    std::vector<uint8_t> png = PngHeader(s);
    for (size_t at = 0; at < stream.size(); at += chunkBytes) {
        const size_t n = std::min(chunkBytes, stream.size() - at);
        const std::vector<uint8_t> c =
            PngChunk("IDAT", std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + n));
        png.insert(png.end(), c.begin(), c.end());
    }
    const std::vector<uint8_t> end = PngChunk("IEND", {});
    png.insert(png.end(), end.begin(), end.end());
    return png;
}
