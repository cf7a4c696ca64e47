#include "image/ImageSource.h"

#include <algorithm>
#include <cstring>

#include "common/InputFile.h"

namespace {

std::size_t Within(std::uint64_t offset, std::size_t size, std::uint64_t total) {
    return offset >= total
               ? 0
               : static_cast<std::size_t>(std::min<std::uint64_t>(size, total - offset));
}

} // namespace

std::size_t TMemorySource::ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    const std::size_t n = Within(offset, size, size_);
    if (n != 0) {
        std::memcpy(into, data_ + offset, n);
    }
    return n;
}

TFileSource::TFileSource(const TInputFile& file) : file_(file), size_(file.Size()) {}

std::size_t TFileSource::ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    const std::size_t n = Within(offset, size, size_);
    return n == 0 ? 0 : file_.ReadAt(offset, into, n);
}
