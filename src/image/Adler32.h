// Inside the image reader: zlib's Adler-32 checksum, the same values as its adler32(), in
// 16-byte steps where the processor has SSSE3: a PNG's image data is summed as it inflates,
// and zlib's own loop took as long as the inflating.
#pragma once

#include <cstddef>
#include <cstdint>

// The checksum adler goes on to after size more bytes (1 before any).
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);
