/*
 * Gives the decoder one way to read bytes at any offset, whether they lie in memory, in a file or
 * in chosen parts of another source. Every read is first clamped by Within, so a request past the
 * end comes back short or empty. The memory and spliced sources keep only a pointer or reference
 * to what they read, which must outlive them.
 */
#include "image/ImageSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/InputFile.h"

namespace {

// Testing the offset first keeps total - offset from wrapping. Offset 90, size 20 and total 100
// give 10.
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

TSplicedSource::TSplicedSource(TImageSource& base, std::vector<TPart> parts)
    : base_(base), parts_(std::move(parts)) {
    for (const TPart& p : parts_) {
        size_ += p.Size;
    }
}

std::size_t TSplicedSource::ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    std::uint64_t partStart = 0;
    for (const TPart& p : parts_) {
        const std::uint64_t partEnd = partStart + p.Size;
        // With parts {0, 100} and {500, 50}, a read of 30 bytes at 90 takes 10 from base offset
        // 90, then 20 from 500. Earlier parts are passed or used up by then, so at is never below
        // partStart here.
        const std::uint64_t at = offset + done;
        if (done < size && at < partEnd) {
            const std::size_t n = Within(at - partStart, size - done, p.Size);
            const std::size_t got = base_.ReadAt(p.Offset + (at - partStart), into + done, n);
            done += got;
            if (got < n) {
                return done; // the base ended early
            }
        }
        partStart = partEnd;
    }
    return done;
}
