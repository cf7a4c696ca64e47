#include "display/BitmapTest.h"

#include "display/DibFormat.h"
#include "display/RegularFile.h"
#include "image/ImageReduced.h"

bool IsLoadableBitmapHead(const std::uint8_t* head, std::size_t size) {
    constexpr std::size_t needed = BitmapFileHeaderSize + 4;
    if (size == 0) {
        return true; // the platform's loader gives an empty image for an empty file
    }
    if (size >= needed && head[0] == 'B' && head[1] == 'M') {
        const std::uint32_t infoSize = ReadLE32(head + BitmapFileHeaderSize);
        if (infoSize == 12 || infoSize == BitmapInfoHeaderSize) {
            return true;
        }
    }
    return false;
}

bool IsLoadableBitmap(const std::string& fileName) {
    const std::vector<std::uint8_t> head = ReadRegularFile(fileName, BitmapFileHeaderSize + 4);
    return IsLoadableBitmapHead(head.data(), head.size()) || IsReadableImageFileQuickly(fileName);
}
