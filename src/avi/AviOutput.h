// The file layer under the AVI writer: sequential writes gathered into large system calls,
// patches of bytes already written, and rollback to an earlier end when the file system
// refuses a write, so that a failed call leaves the file as it was.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TAviOutput {
public:
    TAviOutput() = default;
    ~TAviOutput();
    TAviOutput(const TAviOutput&) = delete;
    TAviOutput& operator=(const TAviOutput&) = delete;

    // Creates the file or empties an existing one. False when it cannot. The file takes no byte
    // at or beyond writeLimit, and its failAtWrite-th write (when > 0) is refused, both as a
    // failing disk would.
    bool Open(const char* path, uint64_t writeLimit, uint64_t failAtWrite = 0);
    // Closes the file; false when the system reports an error (or it was never open).
    bool Close();

    // Offset at which the next Put lands (bytes written plus bytes queued).
    uint64_t End() const { return written_ + queued_; }

    // Queues bytes for writing. Small pieces are copied; pieces of 64 KiB and more are written
    // from the caller's memory, which must stay valid until the next Flush.
    void Put(const void* data, size_t size);
    // Queues bytes that are written from the caller's memory whatever their size (which must
    // stay valid until the next Flush): only the system reads them.
    void PutDirect(const void* data, size_t size);
    void PutZeros(size_t size);
    // Writes everything queued. False when a write failed since the last Rollback; the bytes
    // that reached the file then stay until the caller rolls back.
    bool Flush();
    bool Failed() const { return failed_; }
    // The system's error number of the latest write it refused (ENOSPC for the limit); 0: none.
    int Error() const { return error_; }
    // Drops queued bytes and shortens the file to end (at most End()); clears the failure.
    void Rollback(uint64_t end);

    // Overwrites bytes already written. False on failure.
    bool Patch(uint64_t offset, const void* data, size_t size);

    // Bytes the file may still grow by: the file system's free space (for a regular file), or
    // less near the limit.
    uint64_t Room() const;
    // Bytes the file could ever hold: the file system's size, or the limit when lower. Unlike
    // Room it does not move with what other files take.
    uint64_t Capacity() const;

private:
    bool WriteQueued();
    // Counts a system write; true when it is the one to refuse.
    bool Refused();

    int fd_ = -1;
    uint64_t limit_ = 0;
    uint64_t failAt_ = 0;
    uint64_t writes_ = 0;  // system writes so far
    uint64_t written_ = 0; // bytes in the file
    uint64_t queued_ = 0;  // bytes queued behind them
    bool failed_ = false;
    int error_ = 0;
    std::unique_ptr<uint8_t[]> stage_; // copies of small pieces
    size_t staged_ = 0;
    std::vector<iovec> pieces_;
};
