// Fields of a byte order in a buffer, on common/ByteOrder.h, checked against the buffer's end: a
// fixture that writes or reads past it throws std::out_of_range instead of corrupting memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/ByteOrder.h"

namespace bytes_detail {

// The first of n bytes at `at`, once they are known to lie inside b.
template <typename TBuffer> auto* Field(TBuffer& b, std::size_t at, std::size_t n) {
    if (at > b.size() || b.size() - at < n) {
        throw std::out_of_range("a field past the end of its buffer");
    }
    return b.data() + at;
}

inline std::uint8_t* Grown(std::vector<std::uint8_t>& b, std::size_t n) {
    b.resize(b.size() + n);
    return b.data() + b.size() - n;
}

} // namespace bytes_detail

inline void SetLE16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    PutLe16(bytes_detail::Field(b, at, 2), v);
}
inline void SetLE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    PutLe32(bytes_detail::Field(b, at, 4), v);
}
inline void SetBE16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    PutBe16(bytes_detail::Field(b, at, 2), v);
}
inline void SetBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    PutBe32(bytes_detail::Field(b, at, 4), v);
}

inline std::uint32_t LE16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le16(bytes_detail::Field(b, at, 2));
}
inline std::uint32_t LE32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le32(bytes_detail::Field(b, at, 4));
}
inline std::uint32_t BE16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Be16(bytes_detail::Field(b, at, 2));
}
inline std::uint32_t BE32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Be32(bytes_detail::Field(b, at, 4));
}

// The same fields added at the end of a buffer.
inline void AppendLE16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutLe16(bytes_detail::Grown(b, 2), v);
}
inline void AppendLE32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutLe32(bytes_detail::Grown(b, 4), v);
}
inline void AppendBE16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutBe16(bytes_detail::Grown(b, 2), v);
}
inline void AppendBE32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutBe32(bytes_detail::Grown(b, 4), v);
}
