/*
 * The constructor settles on one descriptor and one path that last as long as the object, and each
 * write swaps the content behind them, so a reader must finish with one input before the next.
 */
#include "FuzzFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void Die(const char* what) {
    std::perror(what);
    std::abort();
}

} // namespace

TFuzzFile::TFuzzFile(const char* tag) {
#ifdef MFD_CLOEXEC
    fd_ = ::memfd_create(tag, MFD_CLOEXEC);
    if (fd_ >= 0) {
        // The name of an open descriptor: the readers stat and open it like any regular file.
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        // tempPath_ stays empty here, so the destructor has nothing to unlink.
        return;
    }
#endif
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr ? dir : "/tmp") + "/fw-fuzz-" + tag + "-XXXXXX";
    // Fills in the X's in place, so pattern then holds the real name.
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
        Die("fuzz input file");
    }
    path_ = tempPath_ = pattern;
}

TFuzzFile::~TFuzzFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
    }
}

const std::string& TFuzzFile::Write(const std::uint8_t* data, std::size_t size) {
    // Without this, a 10-byte input after a 100-byte one would keep 90 old bytes.
    if (::ftruncate(fd_, 0) != 0) {
        Die("fuzz input file: truncate");
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, or the loop might never end.
        if (n <= 0) {
            Die("fuzz input file: write");
        }
        done += static_cast<std::size_t>(n);
    }
    return path_;
}
