/*
 * Tells whether a file can be loaded as a picture, settling it from the first 18 bytes where they
 * suffice and asking the image reader otherwise.
 */
#include "display/BitmapTest.h"

#include "common/ByteOrder.h"
#include "display/DibFormat.h"
#include "display/RegularFile.h"
#include "image/ImageReduced.h"

bool IsLoadableBitmapHead(const std::uint8_t* head, std::size_t size) {
    constexpr std::size_t needed = BitmapFileHeaderBytes + 4;
    // Tested before the bytes are looked at, since head may be null when there are none.
    if (size == 0) {
        return true; // the platform's loader gives an empty image for an empty file
    }
    if (size >= needed && head[0] == 'B' && head[1] == 'M') {
        const std::uint32_t infoSize = Le32(head + BitmapFileHeaderBytes);
        if (infoSize == 12 || infoSize == BitmapInfoHeaderBytes) {
            return true;
        }
    }
    return false;
}

bool IsLoadableBitmap(const std::string& fileName) {
    const std::vector<std::uint8_t> head = ReadRegularFile(fileName, BitmapFileHeaderBytes + 4);
    return IsLoadableBitmapHead(head.data(), head.size()) || IsReadableImageFileQuickly(fileName);
}
