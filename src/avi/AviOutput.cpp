/*
 * Queues bytes as a list of pieces and writes them in order with positioned system calls. Small
 * pieces are copied into one 1 MiB stage, large ones stay in the caller's memory, and WriteQueued
 * sends both from offset written_. queued_ runs ahead of the disk, so End() gives callers file
 * offsets before anything is written. A failure sticks: later pieces are counted but dropped until
 * Rollback cuts the file and clears it. Patch bypasses the queue and reaches only bytes already
 * written.
 */
#include "avi/AviOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {
// Has to be at least DirectSize: a copied piece is smaller than that, so it fits once WriteQueued
// has emptied the stage.
constexpr size_t StageSize = size_t{1} << 20;
constexpr size_t DirectSize = size_t{64} << 10; // pieces this large are not copied
constexpr int MaxPieces = IOV_MAX < 1024 ? IOV_MAX : 1024;
} // namespace

TAviOutput::~TAviOutput() {
    Close();
}

bool TAviOutput::Open(const char* path, uint64_t writeLimit, uint64_t failAtWrite) {
    // Non-blocking only for the open itself: a FIFO without a reader fails at once instead of
    // waiting forever.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        return false;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    limit_ = writeLimit;
    failAt_ = failAtWrite;
    writes_ = 0;
    stage_ = std::make_unique<uint8_t[]>(StageSize);
    return true;
}

// Does not write what is still queued, so Flush comes first. fd_ is cleared even when the system
// reports an error, because closing the same number again could hit a descriptor opened since.
bool TAviOutput::Close() {
    if (fd_ < 0) {
        return false;
    }
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
}

void TAviOutput::Put(const void* data, size_t size) {
    if (size == 0) {
        return;
    }
    if (failed_ || fd_ < 0) {
        queued_ += size; // dropped; End() still moves so the caller's layout stays consistent
        failed_ = true;
        return;
    }
    if (size >= DirectSize) {
        PutDirect(data, size);
        return;
    }
    // With 1,048,000 bytes staged, a piece of 1,000 would pass 1,048,576, so the queue is written
    // first and the copy lands at the start of the stage.
    if (staged_ + size > StageSize || pieces_.size() >= static_cast<size_t>(MaxPieces)) {
        if (!WriteQueued()) {
            queued_ += size;
            return;
        }
    }
    uint8_t* at = stage_.get() + staged_;
    std::memcpy(at, data, size);
    staged_ += size;
    queued_ += size;
    if (!pieces_.empty() &&
        static_cast<uint8_t*>(pieces_.back().iov_base) + pieces_.back().iov_len == at) {
        pieces_.back().iov_len += size;
    } else {
        pieces_.push_back({at, size});
    }
}

void TAviOutput::PutDirect(const void* data, size_t size) {
    if (size == 0) {
        return;
    }
    queued_ += size;
    if (failed_ || fd_ < 0) {
        failed_ = true;
        return;
    }
    pieces_.push_back({const_cast<void*>(data), size});
    if (pieces_.size() >= static_cast<size_t>(MaxPieces)) {
        WriteQueued();
    }
}

void TAviOutput::PutZeros(size_t size) {
    static const uint8_t zeros[256] = {};
    while (size > 0) {
        const size_t n = std::min(size, sizeof zeros);
        Put(zeros, n);
        size -= n;
    }
}

bool TAviOutput::WriteQueued() {
    size_t i = 0;
    size_t done = 0; // bytes of pieces_[i] already written
    while (!failed_ && i < pieces_.size()) {
        const uint64_t allowed = limit_ > written_ ? limit_ - written_ : 0;
        if (allowed == 0) {
            failed_ = true; // the limit acts as a full disk
            error_ = ENOSPC;
            break;
        }
        iovec batch[MaxPieces];
        int count = 0;
        uint64_t total = 0;
        // The batch is cut at the limit: with a limit of 100 and 96 bytes written, a piece of 8
        // sends 4, and the next round finds nothing allowed and fails with ENOSPC.
        for (size_t j = i; j < pieces_.size() && count < MaxPieces && total < allowed; ++j) {
            const size_t skip = j == i ? done : 0;
            size_t len = pieces_[j].iov_len - skip;
            len = static_cast<size_t>(std::min<uint64_t>(len, allowed - total));
            batch[count++] = {static_cast<uint8_t*>(pieces_[j].iov_base) + skip, len};
            total += len;
        }
        const ssize_t n =
            Refused() ? -1 : ::pwritev(fd_, batch, count, static_cast<off_t>(written_));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed_ = true;
            error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        written_ += static_cast<uint64_t>(n);
        queued_ -= static_cast<uint64_t>(n);
        size_t left = static_cast<size_t>(n);
        // A short write may end inside a piece: 15 bytes written of pieces of 10 and 20 leave i at
        // the second with done at 5.
        while (left > 0) {
            const size_t rest = pieces_[i].iov_len - done;
            if (left < rest) {
                done += left;
                left = 0;
            } else {
                left -= rest;
                ++i;
                done = 0;
            }
        }
    }
    pieces_.clear();
    staged_ = 0;
    return !failed_;
}

// writes_ is raised before the comparison, so failAt_ 0 matches no write. errno is set because
// both callers read it as if the system call had failed.
bool TAviOutput::Refused() {
    if (++writes_ != failAt_) {
        return false;
    }
    errno = EIO;
    return true;
}

bool TAviOutput::Flush() {
    if (!pieces_.empty()) {
        WriteQueued();
    }
    return !failed_;
}

// error_ is kept, so the cause can still be read after the failure is cleared.
void TAviOutput::Rollback(uint64_t end) {
    pieces_.clear();
    staged_ = 0;
    queued_ = 0;
    if (fd_ >= 0 && end <= written_) {
        // Devices cannot be shortened; there is nothing to undo on them anyway.
        (void)::ftruncate(fd_, static_cast<off_t>(end));
        written_ = end;
    }
    failed_ = false;
}

// A failure here sets error_ but not failed_, so the queue keeps working.
bool TAviOutput::Patch(uint64_t offset, const void* data, size_t size) {
    if (fd_ < 0 || offset + size > written_) {
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = Refused() ? -1 : ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

uint64_t TAviOutput::Capacity() const {
    uint64_t capacity = limit_;
    struct statvfs fs;
    if (fd_ >= 0 && ::fstatvfs(fd_, &fs) == 0) {
        capacity = std::min<uint64_t>(capacity, static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize);
    }
    return capacity;
}

uint64_t TAviOutput::Room() const {
    // Queued bytes count against the limit but not against the file system's free blocks, so a
    // caller measures the room before it queues.
    uint64_t room = limit_ > End() ? limit_ - End() : 0;
    // Only a file takes the blocks of the file system it is on: a device (/dev/null) does not,
    // however little room the folder of its node has (a container's /dev is a small tmpfs).
    struct stat st;
    struct statvfs fs;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fstatvfs(fd_, &fs) == 0) {
        room = std::min<uint64_t>(room, static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize);
    }
    return room;
}
