#include "common/InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/Exceptions.h"

namespace {

// Why a name that stat or open took is no regular file.
std::string NotRegular(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? std::generic_category().message(EISDIR) : "Not a regular file";
}

std::string SystemReason() {
    return std::generic_category().message(errno);
}

} // namespace

TInputFile::TInputFile(const std::string& fileName) {
    struct stat st;
    // A name with a NUL in it names no file; the system would see only its first part. Look
    // before opening: opening a FIFO or a device can block or have effects of its own.
    if (fileName.find('\0') != std::string::npos) {
        throw EFOpenError(fileName, std::generic_category().message(EINVAL));
    }
    if (::stat(fileName.c_str(), &st) != 0) {
        throw EFOpenError(fileName, SystemReason());
    }
    if (!S_ISREG(st.st_mode)) {
        throw EFOpenError(fileName, NotRegular(st));
    }
    // Non-blocking, and checked again on the open file, in case the name changed meanwhile.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        throw EFOpenError(fileName, SystemReason());
    }
    const bool unknown = ::fstat(fd_, &st) != 0;
    if (unknown || !S_ISREG(st.st_mode)) {
        const std::string reason = unknown ? SystemReason() : NotRegular(st);
        ::close(fd_);
        throw EFOpenError(fileName, reason);
    }
    size_ = static_cast<uint64_t>(st.st_size);
}

TInputFile::~TInputFile() {
    ::close(fd_);
}

size_t TInputFile::Read(void* into, size_t size) {
    return ReadDescriptor(fd_, into, size);
}

namespace {

// Calls readSome(at, bytes) for what is still wanted until size bytes are read or the file ends.
template <typename TReadSome> size_t ReadFully(void* into, size_t size, TReadSome readSome) {
    uint8_t* p = static_cast<uint8_t*>(into);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = readSome(done, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw EReadError();
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace

size_t ReadDescriptor(int fd, void* into, size_t size) {
    return ReadFully(into, size, [fd](size_t, uint8_t* p, size_t n) { return ::read(fd, p, n); });
}

size_t TInputFile::ReadAt(uint64_t offset, void* into, size_t size) const {
    constexpr uint64_t maxOffset = uint64_t{1} << 62; // far past any file, and within off_t
    if (offset > maxOffset || size > maxOffset - offset) {
        return 0;
    }
    return ReadFully(into, size, [this, offset](size_t done, uint8_t* p, size_t n) {
        return ::pread(fd_, p, n, static_cast<off_t>(offset + done));
    });
}

void TInputFile::Rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        throw EReadError();
    }
}

TInputFile::TView TInputFile::Map(uint64_t offset, size_t size) const {
    TView view;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t start = offset / page * page;
    const size_t length = static_cast<size_t>(offset - start) + size;
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_,
                     static_cast<off_t>(start));
    if (p == MAP_FAILED) {
        return view;
    }
    view.Base = p;
    view.Length = length;
    view.At = static_cast<uint8_t*>(p) + (offset - start);
    return view;
}

void TInputFile::Unmap(TView& view) {
    if (view.Base) {
        ::munmap(view.Base, view.Length);
    }
    view = TView{};
}
