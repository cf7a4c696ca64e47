#include "image/ImageReader.h"

#include <algorithm>
#include <limits>
#include <new>

#include "common/Exceptions.h"
#include "common/InputFile.h"
#include "image/BmpMasks.h"
#include "image/ImageDecode.h"
#include "image/ImageDib.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// A decoder packet is counted in an int; no image file is larger.
constexpr std::uint64_t MaxFileBytes =
    static_cast<std::uint64_t>(std::numeric_limits<int>::max() - AV_INPUT_BUFFER_PADDING_SIZE);

constexpr std::size_t HeadBytes = 64 << 10;

std::vector<std::uint8_t> ReadAll(TInputFile& file, std::size_t limit) {
    std::vector<std::uint8_t> data;
    try {
        data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), limit)));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    data.resize(file.Read(data.data(), data.size())); // fewer when it shrank since the open
    return data;
}

} // namespace

bool IsPlainBitmap(const std::uint8_t* head, std::size_t size) {
    if (size == 0) {
        return true;
    }
    if (size < 18 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    std::uint8_t h[PlainBitmapHeadBytes] = {};
    std::copy(head, head + std::min(size, PlainBitmapHeadBytes), h);
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 |
                                          static_cast<std::uint32_t>(h[at + 3]) << 24);
    };
    const std::uint32_t compression = le32(30);
    return le32(14) == 40 && compression <= 2; // BI_RGB, BI_RLE8, BI_RLE4
}

bool IsPlainBitmapFile(const std::string& fileName) {
    TInputFile file(fileName);
    const std::vector<std::uint8_t> head = ReadAll(file, PlainBitmapHeadBytes);
    return IsPlainBitmap(head.data(), head.size());
}

std::string ProbeImageKind(const std::uint8_t* data, std::size_t size) {
    return FindImageKind(data, size).Kind;
}

bool IsImageFile(const std::string& fileName) {
    TInputFile file(fileName);
    const std::vector<std::uint8_t> head = ReadAll(file, HeadBytes);
    return !ProbeImageKind(head.data(), head.size()).empty();
}

TImageDib ReadImage(const std::uint8_t* data, std::size_t size, const std::string& fileName) {
    AVFrame* picture = av_frame_alloc();
    if (picture == nullptr) {
        throw EOutOfResources("Out of memory");
    }
    struct TFree {
        AVFrame*& f;
        ~TFree() { av_frame_free(&f); }
    } release{picture};
    try {
        DecodeImage(data, size, fileName, picture);
    } catch (const EInvalidGraphic&) {
        if (!HasColourMasks(data, size)) {
            throw;
        }
        // Masks the BMP decoder does not know: the same picture in a form it does.
        const std::vector<std::uint8_t> plain = UnmaskBitmap(data, size, fileName);
        DecodeImage(plain.data(), plain.size(), fileName, picture);
    }
    return PictureToDib(picture, fileName, ProbeImageKind(data, size) == "gif");
}

TImageDib ReadImageFile(const std::string& fileName) {
    TInputFile file(fileName);
    if (file.Size() > MaxFileBytes) {
        throw EInvalidGraphic(fileName + " is too large a file to be an image");
    }
    const std::vector<std::uint8_t> data = ReadAll(file, MaxFileBytes);
    return ReadImage(data.data(), data.size(), fileName);
}
