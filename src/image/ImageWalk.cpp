/*
 * Steps an offset from header to header, reading a few bytes into a stack buffer and jumping over
 * the data by the length found there. A type pointer handed to a visitor points into that buffer,
 * so it holds only during the call. The JPEG, PNG and RIFF walks return nothing and stop when the
 * visitor says so; the TIFF walk loads its whole directory before the first visit.
 */
#include "image/ImageWalk.h"
#include "common/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

void WalkJpegSegments(
    TImageSource& s, const std::function<bool(std::uint8_t, std::uint64_t, std::uint32_t)>& visit) {
    constexpr int MaxSegments = 4096; // a few hundred at most in any real file
    std::uint64_t at = 2;
    for (int i = 0; i < MaxSegments; ++i) {
        std::uint8_t m[4];
        if (!s.ReadAll(at, m, 2) || m[0] != 0xFF) {
            return;
        }
        const std::uint8_t marker = m[1];
        if (marker == 0xFF) { // a fill byte
            // Moves one byte only, as the next 0xFF may be the one the marker belongs to: FF FF E1
            // is read again as FF E1.
            at += 1;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2; // no length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || !s.ReadAll(at, m, sizeof m)) {
            return; // the image data began
        }
        const std::uint32_t length = Be16(m + 2);
        // A length below 2 cannot cover its own two bytes; the visitor still sees it, then the
        // walk ends.
        if (!visit(marker, at, length) || length < 2) {
            return;
        }
        at += 2 + length;
    }
}

void WalkPngChunks(
    TImageSource& s,
    const std::function<bool(const std::uint8_t*, std::uint64_t, std::uint32_t)>& visit) {
    constexpr int MaxChunks = 1 << 16; // walked at most
    std::uint64_t at = 8;              // past the signature
    for (int i = 0; i < MaxChunks; ++i) {
        std::uint8_t c[8];
        if (!s.ReadAll(at, c, sizeof c)) {
            return;
        }
        const std::uint32_t length = Be32(c);
        // Length, type and CRC take 4 bytes each: an IHDR of 13 bytes at 8 puts the next chunk at
        // 33.
        const std::uint64_t next = at + 12 + length;
        if (length > 0x7FFFFFFF || next > s.Size()) {
            return; // the decoder judges a damaged chunk
        }
        if (!visit(c + 4, at + 8, length) || std::memcmp(c + 4, "IEND", 4) == 0) {
            return;
        }
        at = next;
    }
}

void WalkRiffChunks(
    TImageSource& s,
    const std::function<bool(const std::uint8_t*, std::uint64_t, std::uint32_t)>& visit) {
    constexpr int MaxChunks = 1 << 16; // an animation has a chunk a frame
    std::uint8_t h[12];
    if (!s.ReadAll(0, h, sizeof h) || std::memcmp(h, "RIFF", 4) != 0) {
        return;
    }
    // The size field leaves out the 8 bytes before its end; the sum is 64-bit so that a size near
    // 4 GiB does not wrap.
    const std::uint64_t end = std::min(s.Size(), 8 + std::uint64_t{Le32(h + 4)});
    std::uint64_t at = 12;
    for (int i = 0; i < MaxChunks && at + 8 <= end; ++i) {
        std::uint8_t c[8];
        if (!s.ReadAll(at, c, sizeof c)) {
            return;
        }
        const std::uint32_t length = Le32(c + 4);
        if (at + 8 + length > end || !visit(c, at + 8, length)) {
            return;
        }
        // Data of odd length is followed by a pad byte the length leaves out: 5 bytes at offset 12
        // lead to 12 + 8 + 5 + 1 = 26.
        at += 8 + std::uint64_t{length} + (length & 1);
    }
}

bool WalkTiffDirectory(TImageSource& s,
                       const std::function<void(std::uint32_t, std::uint32_t)>& visit) {
    std::uint8_t h[8];
    if (!s.ReadAll(0, h, sizeof h) ||
        (std::memcmp(h, "II", 2) != 0 && std::memcmp(h, "MM", 2) != 0)) {
        return false;
    }
    const bool big = h[0] == 'M';
    const auto u16 = [big](const std::uint8_t* p) { return big ? Be16(p) : Le16(p); };
    const auto u32 = [big](const std::uint8_t* p) { return big ? Be32(p) : Le32(p); };
    if (u16(h + 2) != 42) {
        return false; // BigTIFF, which the decoder does not read
    }
    const std::uint64_t directory = u32(h + 4);
    std::uint8_t n[2];
    if (!s.ReadAll(directory, n, 2)) {
        return false;
    }
    const std::size_t count = u16(n);
    // The count is 16-bit, so this takes at most 65535 * 12 bytes, whatever the file claims.
    std::vector<std::uint8_t> entries(count * 12);
    if (!s.ReadAll(directory + 2, entries.data(), entries.size())) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = entries.data() + i * 12;
        const std::uint32_t type = u16(e + 2);
        // A SHORT fills the first two bytes of the value field in either byte order: big-endian 00
        // 06 00 00 is 6, but would be 393216 read as a LONG.
        visit(u16(e), type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0);
    }
    return true;
}
