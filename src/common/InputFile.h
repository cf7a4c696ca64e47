// Reading outside files: only regular files are opened (a directory, FIFO, device or socket
// could block the reader or never end), and reads stop at the file's end. Every reader of
// bitmaps and file lists opens its files through this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TInputFile {
public:
    // Raises EFOpenError "Cannot open file <name>" when the name is not that of a regular file
    // that can be opened for reading.
    explicit TInputFile(const std::string& fileName);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The size the file system reports at the open.
    uint64_t Size() const { return size_; }
    // Reads up to size bytes at the current position; fewer only at the end of the file.
    // Raises EReadError when the system reports an error.
    size_t Read(void* into, size_t size);
    // Back to the first byte, for a second reading.
    void Rewind();
    // Reads up to size bytes from offset on, without moving the current position; fewer only
    // at the end of the file. Raises EReadError when the system reports an error.
    size_t ReadAt(uint64_t offset, void* into, size_t size) const;

    // A read-only view of bytes offset .. offset + size of the file, which the view outlives;
    // null when the system refuses. Unmap releases it.
    struct TView {
        uint8_t* At = nullptr; // the byte at offset
        void* Base = nullptr;
        size_t Length = 0;
    };
    TView Map(uint64_t offset, size_t size) const;
    static void Unmap(TView& view);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Reads up to size bytes from an open descriptor (standard input, say); fewer only at its end.
// Raises EReadError when the system reports an error.
size_t ReadDescriptor(int fd, void* into, size_t size);
