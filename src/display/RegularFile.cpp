#include "display/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Exceptions.h"

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

namespace {

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::vector<std::uint8_t> ReadRegularFile(const std::string& fileName, std::size_t maxBytes) {
    // A name with a NUL in it names no file; the system would see only its first part.
    if (fileName.find('\0') != std::string::npos) {
        throw EFOpenError(fileName);
    }
    // Look before opening: opening a FIFO or a device can block or have effects of its own.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw EFOpenError(fileName);
    }
    // Non-blocking, and checked again on the open file, in case the name changed in between.
    TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw EFOpenError(fileName);
    }
    const auto fileSize = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, maxBytes));
    std::vector<std::uint8_t> data(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd.Get(), data.data() + got, want - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EReadError();
        }
        if (n == 0) {
            break; // the file shrank since it was looked at
        }
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}
