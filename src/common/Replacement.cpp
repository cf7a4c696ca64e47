#include "common/Replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Names stay within a folder entry's 255 bytes whatever the target's length.
constexpr size_t KeptNameBytes = 200;

unsigned RandomNumber() {
    // One per thread: builds and saves may make replacements side by side.
    thread_local std::mt19937 random{std::random_device{}()};
    return random() % 1000000000u;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a symbolic link leads to, followed link by link: a canonical form stops at the first
// name that does not exist, which for a link to a file not made yet is the link itself.
fs::path Followed(const fs::path& link, std::error_code& ec) {
    fs::path at = link;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) {
            return at;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return fs::weakly_canonical(at, ec);
}

// Removes the hidden files of target in folder that no living writer holds: a writer that was
// killed left them.
void RemoveStale(const std::string& folder, const std::string& targetName) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsHiddenReplacementName(name, targetName)) {
            continue;
        }
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held;
        struct stat named;
        // Only the process's own files, and only when no writer holds the lock.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            SameFile(held, named)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Whether the folder is append-only (chattr +a): names can be made there, none removed or renamed
// over.
bool AppendOnly(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
    ::close(fd);
    return appendOnly;
}

// Whether the file at path is a mount of its own (a file bind-mounted there, as a container is
// given one): no file can be renamed over it.
bool MountedOver(const std::string& path, const std::string& folder) {
    struct statx file;
    struct statx parent;
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &file) == 0 &&
           ::statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &parent) == 0 &&
           (file.stx_mask & parent.stx_mask & STATX_MNT_ID) && file.stx_mnt_id != parent.stx_mnt_id;
}

// What a file from TReplacement::Open writes through: the system's calls, with the first
// refusal's error number kept.
struct TCookie {
    int fd;
    std::shared_ptr<int> error;
};

ssize_t CookieWrite(void* c, const char* data, size_t size) {
    auto* cookie = static_cast<TCookie*>(c);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(cookie->fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (*cookie->error == 0) {
                *cookie->error = n < 0 ? errno : ENOSPC;
            }
            return static_cast<ssize_t>(done); // short: the stream marks the error
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t CookieRead(void* c, char* data, size_t size) {
    return ::read(static_cast<TCookie*>(c)->fd, data, size);
}

int CookieSeek(void* c, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(static_cast<TCookie*>(c)->fd, *offset, whence);
    if (at < 0) {
        return -1;
    }
    *offset = at;
    return 0;
}

int CookieClose(void* c) {
    auto* cookie = static_cast<TCookie*>(c);
    const int r = ::close(cookie->fd);
    delete cookie;
    return r;
}

} // namespace

std::string HiddenReplacementName(const std::string& targetName, unsigned number) {
    return "." + targetName.substr(0, KeptNameBytes) + "." + std::to_string(number) + ".tmp";
}

bool IsHiddenReplacementName(const std::string& name, const std::string& targetName) {
    const std::string head = "." + targetName.substr(0, KeptNameBytes) + ".";
    const std::string tail = ".tmp";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    for (size_t i = head.size(); i < name.size() - tail.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

bool& TReplacement::UnnamedFiles() {
    static bool unnamed = true;
    return unnamed;
}

bool TReplacement::NoRoom(int errnum) {
    return errnum == ENOSPC || errnum == EDQUOT || errnum == EFBIG;
}

TReplacement::TReplacement(const std::string& target) {
    if (target.empty()) {
        error_ = ENOENT;
        return;
    }
    std::error_code ec;
    fs::path path(target);
    // Replacing a link would put a plain file in its place; replace the file it names instead.
    // A link that reaches a file no name reaches (/proc/self/fd/N of a deleted file, say) is
    // written through as it is.
    bool unreachable = false;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path resolved = Followed(path, ec);
        struct stat reached;
        struct stat named;
        if (::stat(target.c_str(), &reached) == 0 &&
            (ec || ::stat(resolved.c_str(), &named) != 0 || !SameFile(reached, named))) {
            unreachable = true;
        } else if (!ec) {
            path = resolved;
        }
    }
    target_ = path.string();
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        error_ = EISDIR;
        return;
    }
    usable_ = true;
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    if (unreachable || (fs::exists(status) && !fs::is_regular_file(status)) ||
        (fs::exists(status) && MountedOver(target_, folder))) {
        inPlace_ = true;
        path_ = target_;
        return;
    }
    RemoveStale(folder, path.filename().string());
    // A folder that only takes new names (append-only) lets no name go again: a hidden one
    // would stay for good, and no file can be renamed over the earlier one. Its file is written
    // in place, unless a file of no name can take a name that no file has yet.
    if (AppendOnly(folder)) {
        if (fs::exists(status) || !UnnamedFiles() || !CreateUnnamed(folder)) {
            inPlace_ = true;
            path_ = target_;
        }
        return;
    }
    if ((UnnamedFiles() && CreateUnnamed(folder)) || CreateNamed(folder)) {
        return;
    }
    // Only a folder that takes no new file at all has its file written in place. A failure of
    // the moment (no descriptor, no room, no memory) must not turn a replacement into a write
    // over the earlier file: the replacement is then unusable, and the earlier file stays.
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
        inPlace_ = true;
        path_ = target_;
        return;
    }
    error_ = errno;
    usable_ = false;
}

bool TReplacement::CreateUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    // The file is reached by its descriptor's name; without /proc it could not be linked in.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    if (::access(name.c_str(), W_OK) != 0) {
        ::close(fd);
        return false;
    }
    ::flock(fd, LOCK_EX); // its hidden link at Commit is not stale
    fd_ = fd;
    unnamed_ = true;
    path_ = name;
    return true;
#else
    (void)folder;
    return false;
#endif
}

bool TReplacement::CreateNamed(const std::string& folder) {
    const std::string targetName = fs::path(target_).filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/" + HiddenReplacementName(targetName, RandomNumber());
        // Exclusive: a name taken is someone else's file, never written into.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false; // not a clash: the folder refuses new files
        }
        struct stat held;
        struct stat named;
        // Another replacement may have taken it for stale between the open and the lock. (A file
        // system without locks keeps it unlocked: nothing then takes it for stale.)
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            SameFile(held, named)) {
            fd_ = fd;
            path_ = path;
            return true;
        }
        ::close(fd);
        errno = EEXIST; // taken meanwhile: another name
    }
    return false;
}

TReplacement::~TReplacement() {
    Discard();
}

std::FILE* TReplacement::Open() const {
    if (!usable_) {
        return nullptr;
    }
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    auto* cookie = new TCookie{fd, writeError_};
    std::FILE* file =
        ::fopencookie(cookie, "wb", {CookieRead, CookieWrite, CookieSeek, CookieClose});
    if (file == nullptr) {
        ::close(fd);
        delete cookie;
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    return file;
}

bool TReplacement::TargetExists() const {
    struct stat st;
    return !target_.empty() && ::stat(target_.c_str(), &st) == 0;
}

bool TReplacement::Sync() const {
    return !usable_ || inPlace_ || done_ || ::fsync(fd_) == 0;
}

void TReplacement::KeepOwnerAndMode() {
    struct stat earlier;
    if (::stat(target_.c_str(), &earlier) != 0 || !S_ISREG(earlier.st_mode)) {
        return; // a new file: made with the process's own owner and umask
    }
    // The owner first: a change of owner clears the set-id bits that the mode then restores.
    if (::fchown(fd_, earlier.st_uid, earlier.st_gid) != 0) {
        (void)::fchown(fd_, static_cast<uid_t>(-1), earlier.st_gid);
    }
    (void)::fchmod(fd_, earlier.st_mode & 07777);
}

bool TReplacement::LinkUnnamed() {
    // Where no file has the name, the new file takes it at once.
    if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    // Over an earlier file: a hidden name first, then renamed over it in one step.
    const fs::path target(target_);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden =
            folder + "/" + HiddenReplacementName(target.filename().string(), RandomNumber());
        if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        if (::rename(hidden.c_str(), target_.c_str()) == 0) {
            return true;
        }
        ::unlink(hidden.c_str());
        return false;
    }
    return false;
}

bool TReplacement::Commit() {
    if (!usable_ || done_) {
        return false;
    }
    done_ = true;
    if (inPlace_) {
        return true;
    }
    KeepOwnerAndMode();
    bool ok = false;
    if (unnamed_) {
        ok = LinkUnnamed();
    } else {
        ok = ::rename(path_.c_str(), target_.c_str()) == 0;
        if (!ok) {
            ::unlink(path_.c_str());
        }
    }
    ::close(fd_); // the file (of no name, when it was not linked) goes with it
    fd_ = -1;
    return ok;
}

void TReplacement::Discard() {
    if (usable_ && !inPlace_ && !done_) {
        if (!unnamed_) {
            ::unlink(path_.c_str());
        }
        ::close(fd_);
        fd_ = -1;
    }
    done_ = true;
}
