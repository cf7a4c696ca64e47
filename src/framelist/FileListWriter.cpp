#include "framelist/FileListWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/Exceptions.h"

namespace fs = std::filesystem;

namespace {

const char* const WriteError = "Stream write error";

// Writes the text in blocks of the tuned size. False when a write falls short.
bool WriteText(std::FILE* file, const std::string& text) {
    const TFileListWriterTuning& tuning = FileListWriterTuning();
    const std::size_t blockSize = std::max<std::size_t>(tuning.BlockSize, 1);
    int writes = 0;
    for (std::size_t at = 0; at < text.size(); at += blockSize) {
        const std::size_t count = std::min(blockSize, text.size() - at);
        ++writes;
        if (writes == tuning.FailAtWrite || std::fwrite(text.data() + at, 1, count, file) != count) {
            return false;
        }
    }
    return true;
}

// Flushes and closes the file; false when any of it fails. Sync: make the bytes durable first,
// so that the rename never puts an unwritten file in place of the old one.
bool Finish(std::FILE* file, bool sync) {
    bool ok = std::fflush(file) == 0;
#ifndef _WIN32
    if (ok && sync) {
        ok = ::fsync(fileno(file)) == 0;
    }
#else
    (void)sync;
#endif
    return std::fclose(file) == 0 && ok;
}

// Opens a new file of a name no other file has, in the target's folder. Nullptr when the folder
// takes no new file.
std::FILE* CreateTemporary(const fs::path& target, fs::path& tempPath) {
    static std::mt19937 random{std::random_device{}()};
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
            return file;
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(tempPath, ec))) {
            return nullptr; // not a clash: the folder refuses new files
        }
    }
    return nullptr;
}

// Writes straight into the target, for targets that cannot be replaced.
void WriteInPlace(const fs::path& target, const std::string& fileName, const std::string& text) {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr) {
        throw EFCreateError(fileName);
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    const bool written = WriteText(file, text);
    if (!Finish(file, false) || !written) {
        throw EStreamError(WriteError);
    }
}

} // namespace

TFileListWriterTuning& FileListWriterTuning() {
    static TFileListWriterTuning tuning;
    return tuning;
}

void SaveFileList(const std::string& FileName, const std::vector<std::string>& Names) {
    std::string text;
    for (const std::string& name : Names) {
        text += name;
        text += "\r\n";
    }
    SaveTextFile(FileName, text);
}

void SaveTextFile(const std::string& FileName, const std::string& Text) {
    if (FileName.empty()) {
        throw EFCreateError(FileName);
    }
    std::error_code ec;
    fs::path target(FileName);
    // Replacing a link would put a plain file in its place; replace the file it names instead.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) {
            target = resolved;
        }
    }
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) {
        throw EFCreateError(FileName);
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        WriteInPlace(target, FileName, Text);
        return;
    }
    fs::path tempPath;
    std::FILE* temp = CreateTemporary(target, tempPath);
    if (temp == nullptr) {
        WriteInPlace(target, FileName, Text);
        return;
    }
    // Our own buffer is the only one, so each write is one write to the file.
    std::setvbuf(temp, nullptr, _IONBF, 0);
    const bool written = WriteText(temp, Text);
    if (!Finish(temp, true) || !written) {
        fs::remove(tempPath, ec);
        throw EStreamError(WriteError);
    }
    if (fs::exists(status)) {
        fs::permissions(tempPath, status.permissions(), ec); // the file keeps its permissions
    }
    fs::rename(tempPath, target, ec);
    if (ec) {
        fs::remove(tempPath, ec);
        throw EFCreateError(FileName);
    }
}
