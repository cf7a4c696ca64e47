// Inside the image reader: where an image's bytes come from. A file is read piece by piece as
// the demuxer and decoder ask for it, so the reader never holds more of it than the picture
// needs; bytes already in memory are read in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TInputFile;

class TImageSource {
public:
    virtual ~TImageSource() = default;
    // The number of bytes there are.
    virtual std::uint64_t Size() const = 0;
    // Copies up to size bytes from offset on into into; fewer only at the end. Raises
    // EReadError when a file cannot be read.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) = 0;
    // Whether all size bytes from offset on are there, read into into.
    bool ReadAll(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
        return ReadAt(offset, into, size) == size;
    }
};

class TMemorySource : public TImageSource {
public:
    TMemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The file as it was at its opening: bytes it gains later are not read.
class TFileSource : public TImageSource {
public:
    explicit TFileSource(const TInputFile& file);
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override;

private:
    const TInputFile& file_;
    std::uint64_t size_;
};

// Parts of another source one after the other, read as if they were the whole: a file with
// what the decoder need not see left out.
class TSplicedSource : public TImageSource {
public:
    struct TPart {
        std::uint64_t Offset = 0;
        std::uint64_t Size = 0;
    };
    TSplicedSource(TImageSource& base, std::vector<TPart> parts);
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override;

private:
    TImageSource& base_;
    std::vector<TPart> parts_;
    std::uint64_t size_ = 0;
};
