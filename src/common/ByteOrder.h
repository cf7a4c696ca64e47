// Numbers stored in a given byte order, read from and written to bytes of any alignment. The
// one home of byte order: files, chunks and headers are read and written through these.
#pragma once

#include <cstdint>

inline std::uint32_t Be16(const std::uint8_t* p) {
    // Each byte is widened before its shift, and the first lands highest: 12 34 gives 0x1234.
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

inline std::uint32_t Be24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 16 | Be16(p + 1);
}

inline std::uint32_t Be32(const std::uint8_t* p) {
    // Be16 returns an unsigned 32-bit value, so a first byte of 0x80 or more reaches bit 31
    // without overflowing a signed int.
    return Be16(p) << 16 | Be16(p + 2);
}

inline std::uint64_t Be64(const std::uint8_t* p) {
    // The upper half is widened first, because shifting a 32-bit value by 32 is undefined.
    return static_cast<std::uint64_t>(Be32(p)) << 32 | Be32(p + 4);
}

inline std::uint32_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

inline std::uint32_t Le24(const std::uint8_t* p) {
    return Le16(p) | static_cast<std::uint32_t>(p[2]) << 16;
}

inline std::uint32_t Le32(const std::uint8_t* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

inline std::uint64_t Le64(const std::uint8_t* p) {
    // The lower half is unsigned, so joining it to the 64-bit half adds zeros above it and no sign
    // bits.
    return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

inline void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    // The cast drops everything above the low byte, so callers may pass a wider value whole, as
    // PutBe32 does for its second half.
    p[1] = static_cast<std::uint8_t>(v);
}

inline void PutBe24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 16);
    PutBe16(p + 1, v);
}

inline void PutBe32(std::uint8_t* p, std::uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}

inline void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLe24(std::uint8_t* p, std::uint32_t v) {
    // PutLe16 takes the low two bytes and bits 24 and up are dropped: 0x12345678 is stored as 78
    // 56 34.
    PutLe16(p, v);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

inline void PutLe64(std::uint8_t* p, std::uint64_t v) {
    PutLe32(p, static_cast<std::uint32_t>(v));
    PutLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
