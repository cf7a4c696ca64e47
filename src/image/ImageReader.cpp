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
    if (size < 2 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    if (size < 18) {
        return true; // a bitmap cut short, as the plain road always read it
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

namespace {

struct TPicture {
    AVFrame* Frame = av_frame_alloc();
    TPicture() {
        if (Frame == nullptr) {
            throw EOutOfResources("Out of memory");
        }
    }
    ~TPicture() { av_frame_free(&Frame); }
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
};

// The first picture of the image, in the decoder's own form.
void DecodeAny(const std::uint8_t* data, std::size_t size, const std::string& fileName,
               AVFrame* picture) {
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
}

} // namespace

TImageDib ReadImage(const std::uint8_t* data, std::size_t size, const std::string& fileName) {
    TPicture picture;
    DecodeAny(data, size, fileName, picture.Frame);
    return PictureToDib(picture.Frame, fileName, ProbeImageKind(data, size) == "gif");
}

bool IsReadableImageFile(const std::string& fileName) {
    TInputFile file(fileName);
    const std::vector<std::uint8_t> head = ReadAll(file, HeadBytes);
    if (file.Size() > MaxFileBytes || ProbeImageKind(head.data(), head.size()).empty()) {
        return false;
    }
    file.Rewind();
    const std::vector<std::uint8_t> data = ReadAll(file, MaxFileBytes);
    TPicture picture;
    try {
        DecodeAny(data.data(), data.size(), fileName, picture.Frame);
    } catch (const EInvalidGraphic&) {
        return false;
    }
    return true;
}

TImageDib ReadImageFile(const std::string& fileName) {
    TImageDib dib;
    std::vector<std::uint8_t> scratch;
    ReadImageFile(fileName, dib, scratch);
    return dib;
}

void ReadImageFile(const std::string& fileName, TImageDib& dib,
                   std::vector<std::uint8_t>& scratch) {
    TInputFile file(fileName);
    if (file.Size() > MaxFileBytes) {
        throw EInvalidGraphic(fileName + " is too large a file to be an image");
    }
    try {
        scratch.resize(static_cast<std::size_t>(file.Size()));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    scratch.resize(file.Read(scratch.data(), scratch.size())); // fewer when it shrank
    TPicture picture;
    DecodeAny(scratch.data(), scratch.size(), fileName, picture.Frame);
    PictureToDib(picture.Frame, fileName, ProbeImageKind(scratch.data(), scratch.size()) == "gif",
                 dib);
}
