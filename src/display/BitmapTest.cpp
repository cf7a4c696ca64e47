#include "display/BitmapTest.h"

#include "common/ByteOrder.h"
#include "display/DibFormat.h"
#include "display/RegularFile.h"
#include "image/ImageReader.h"

bool IsLoadableBitmap(const std::string& fileName) {
    constexpr std::size_t needed = BitmapFileHeaderBytes + 4;
    const std::vector<std::uint8_t> head = ReadRegularFile(fileName, needed);
    if (head.empty()) {
        return true; // the platform's loader gives an empty image for an empty file
    }
    if (head.size() == needed && head[0] == 'B' && head[1] == 'M') {
        const std::uint32_t infoSize = Le32(head.data() + BitmapFileHeaderBytes);
        if (infoSize == 12 || infoSize == BitmapInfoHeaderBytes) {
            return true;
        }
    }
    return IsReadableImageFile(fileName);
}
