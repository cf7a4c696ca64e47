/*
 * Reduces names to device and inode pairs and compares those. Any failure of stat, not only a
 * missing file, gives no identity, and a name without one matches nothing.
 */
#include "common/FileIdentity.h"

#include <sys/stat.h>

std::optional<TFileIdentity> FileIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return TFileIdentity{static_cast<unsigned long long>(st.st_dev),
                         static_cast<unsigned long long>(st.st_ino)};
}

bool SameFile(const std::string& a, const std::string& b) {
    const std::optional<TFileIdentity> first = FileIdentity(a);
    // The test guards the dereference; a missing b compares unequal to a value.
    return first && *first == FileIdentity(b);
}

std::optional<std::size_t> FindOutputAmongInputs(const std::string& output,
                                                 const std::vector<std::string>& inputs) {
    const std::optional<TFileIdentity> target = FileIdentity(output);
    // Two empty optionals compare equal, so without this return a missing output would match the
    // first missing input.
    if (!target) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (FileIdentity(inputs[i]) == target) {
            return i;
        }
    }
    return std::nullopt;
}
