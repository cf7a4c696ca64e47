#include "common/Replacement.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Creates a new empty file of a name no other file has in the target's folder; false when the
// folder takes no new file.
bool CreateTemporary(const fs::path& target, fs::path& tempPath) {
    // One per thread: builds and saves may make replacements side by side.
    thread_local std::mt19937 random{std::random_device{}()};
    std::string base = "."; // hidden, and named after the target
    base += target.filename().string();
    base += ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base;
        name += std::to_string(random() % 1000000);
        name += ".tmp";
        tempPath = target.parent_path() / name;
        // "x": fails when the name is taken, rather than writing into someone else's file.
        if (std::FILE* file = std::fopen(tempPath.c_str(), "wbx")) {
            std::fclose(file);
            return true;
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(tempPath, ec))) {
            return false; // not a clash: the folder refuses new files
        }
    }
    return false;
}

} // namespace

TReplacement::TReplacement(const std::string& target) {
    if (target.empty()) {
        return;
    }
    std::error_code ec;
    fs::path path(target);
    // Replacing a link would put a plain file in its place; replace the file it names instead.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) {
            path = resolved;
        }
    }
    target_ = path.string();
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        return;
    }
    usable_ = true;
    keepMode_ = fs::exists(status);
    fs::path tempPath;
    if ((fs::exists(status) && !fs::is_regular_file(status)) || !CreateTemporary(path, tempPath)) {
        inPlace_ = true;
        path_ = target_;
        return;
    }
    path_ = tempPath.string();
}

TReplacement::~TReplacement() {
    Discard();
}

std::FILE* TReplacement::Open() const {
    return usable_ ? std::fopen(path_.c_str(), "wb") : nullptr;
}

bool TReplacement::Commit() {
    if (!usable_ || done_) {
        return false;
    }
    done_ = true;
    if (inPlace_) {
        return true;
    }
    std::error_code ec;
    if (keepMode_) {
        const fs::file_status status = fs::status(target_, ec);
        if (!ec) {
            fs::permissions(path_, status.permissions(), ec); // the file keeps its permissions
        }
    }
    fs::rename(path_, target_, ec);
    if (ec) {
        fs::remove(path_, ec);
        return false;
    }
    return true;
}

void TReplacement::Discard() {
    if (usable_ && !inPlace_ && !done_) {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    done_ = true;
}
