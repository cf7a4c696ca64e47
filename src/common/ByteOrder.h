// Numbers stored in a given byte order, read from bytes of any alignment.
#pragma once

#include <cstdint>

inline std::uint32_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

inline std::uint32_t Be32(const std::uint8_t* p) {
    return Be16(p) << 16 | Be16(p + 2);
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
