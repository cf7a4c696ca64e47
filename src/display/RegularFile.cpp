#include "display/RegularFile.h"

#include <algorithm>

#include "common/InputFile.h"

std::vector<std::uint8_t> ReadRegularFile(const std::string& fileName, std::size_t maxBytes) {
    TInputFile file(fileName);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), maxBytes));
    std::vector<std::uint8_t> data(want);
    data.resize(file.Read(data.data(), want)); // fewer when the file shrank since it was opened
    return data;
}
