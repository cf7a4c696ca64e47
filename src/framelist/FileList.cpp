#include "framelist/FileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Exceptions.h"

namespace {

constexpr size_t BlockSize = 4096;
constexpr size_t MaxName = 255;
constexpr char CtrlZ = 0x1A;

// Only regular files: a FIFO or device could block the read or never end.
int OpenRegular(const std::string& name) {
    int fd = -1;
    if (name.find('\0') == std::string::npos) {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw EFOpenError(name);
    }
    return fd;
}

// Reads until size bytes are in or the file ends.
size_t ReadFully(int fd, char* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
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

// Appends the lines of text; a last piece without a line end is a line too.
void SplitLines(const char* text, size_t size, std::vector<std::string>& lines) {
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text + start, std::min(i - start, MaxName));
            if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < size) {
        lines.emplace_back(text + start, std::min(size - start, MaxName));
    }
}

struct TFd {
    int fd;
    ~TFd() { ::close(fd); }
};

} // namespace

std::vector<std::string> ReadFileList(const std::string& FileName) {
    const TFd file{OpenRegular(FileName)};
    std::vector<std::string> lines;
    char block[BlockSize];
    size_t carried = 0; // the unfinished last line of the previous block
    for (;;) {
        size_t filled = carried + ReadFully(file.fd, block + carried, BlockSize - carried);
        bool end = filled < BlockSize;
        if (const void* z = std::memchr(block, CtrlZ, filled)) {
            filled = static_cast<size_t>(static_cast<const char*>(z) - block);
            end = true;
        }
        if (end) {
            SplitLines(block, filled, lines);
            return lines;
        }
        size_t lastFeed = BlockSize - 1;
        while (lastFeed > 0 && block[lastFeed] != '\n') {
            --lastFeed;
        }
        if (lastFeed == 0) {
            throw EStreamError("Line too long");
        }
        SplitLines(block, lastFeed + 1, lines);
        carried = BlockSize - lastFeed - 1;
        std::memmove(block, block + lastFeed + 1, carried);
    }
}
