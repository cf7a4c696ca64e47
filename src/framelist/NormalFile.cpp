#include "framelist/NormalFile.h"

#include <filesystem>
#include <system_error>

bool NormalFileExists(const std::string& FileName) {
    // A name with a NUL in it names no file; the system would see only its first part.
    if (FileName.empty() || FileName.find('\0') != std::string::npos) {
        return false;
    }
    const std::filesystem::path path(FileName);
    const std::string own = path.filename().string();
    if (own.empty() || own.front() == '.') {
        return false;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::status(path, ec));
}
