// The file-list reader on any text. Whatever the blocks it reads in, a list it reads must hold
// the lines of the whole text up to its first Ctrl-Z, split at CR LF, LF and CR and cut to 255
// characters; a text shorter than one block is never "Line too long".
#include "FuzzTargets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzFile.h"
#include "common/Exceptions.h"
#include "framelist/FileList.h"

namespace {

constexpr std::size_t BlockSize = 4096;

// The lines of the whole text at once.
std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    if (const void* z = std::memchr(text, 0x1A, size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(z) - text);
    }
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line.substr(0, 255));
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < size && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        lines.push_back(line.substr(0, 255));
    }
    return lines;
}

} // namespace

std::string FuzzFileList(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("filelist");
    const std::string& name = file.Write(data, size);
    std::vector<std::string> read;
    try {
        read = ReadFileList(name);
    } catch (const EFOpenError& e) {
        return "a readable regular file was refused: " + e.Message();
    } catch (const Exception& e) {
        if (e.Message() == "Line too long" && size >= BlockSize) {
            return {};
        }
        return "the list failed with \"" + e.Message() + "\"";
    }
    if (read != Lines(data, size)) {
        return "the lines read are not the lines of the text";
    }
    return {};
}
