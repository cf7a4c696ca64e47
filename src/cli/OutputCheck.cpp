#include "cli/OutputCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/Replacement.h"

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

} // namespace

std::string WhyNotCreatable(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return Reason(EINVAL);
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return Reason(EISDIR);
        }
        // Non-blocking, so that a FIFO without a reader refuses at once instead of waiting.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return Reason(errno);
        }
        ::close(fd);
        return {};
    }
    if (errno != ENOENT) {
        return Reason(errno);
    }
    // Asked of the replacement that will write it, which shows nothing at the name: a file made
    // there and removed again could be taken for another build's output, or remove the one that
    // build has just put there. A link to a file not made yet is followed as the writer does.
    TReplacement probe(path);
    if (!probe.Usable()) {
        return Reason(probe.Error());
    }
    if (!probe.InPlace()) {
        return {};
    }
    // The folder takes no new file: the name cannot be created either.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Reason(errno);
    }
    ::close(fd);
    ::unlink(path.c_str());
    return {};
}
