#include "display/PreviewImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Dialogs.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "common/PlainBitmap.h"
#include "display/BitmapTest.h"
#include "display/DibFormat.h"
#include "display/FrameBox.h"
#include "display/RegularFile.h"
#include "image/ImageReader.h"
#include "image/ImageReduced.h"

void TPreviewImage::Release() {
    PreviewBits.reset();
    PreviewInfo.reset();
    Reduced = false;
    ReducedFile.clear();
}

namespace {

// Bytes the file holds from offset on, but no more than wanted.
std::size_t Available(const std::vector<std::uint8_t>& file, std::uint64_t offset,
                      std::uint64_t wanted) {
    // Without this test the unsigned subtraction below would wrap for an offset past the end. With
    // a 100-byte file, offset 54 and 1024 wanted bytes give 46.
    if (offset >= file.size()) {
        return 0;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, file.size() - offset));
}

// A new block: head (headSize bytes) followed by size bytes of file from offset on, which the
// caller has made sure are there.
std::unique_ptr<std::uint8_t[]> Block(const std::uint8_t* head, std::size_t headSize,
                                      const std::vector<std::uint8_t>& file, std::size_t offset,
                                      std::size_t size) {
    auto block = std::make_unique<std::uint8_t[]>(headSize + size);
    // Either part may be empty, and its pointer may then be null, which memcpy does not allow even
    // for zero bytes.
    if (headSize != 0) {
        std::memcpy(block.get(), head, headSize);
    }
    if (size != 0) {
        std::memcpy(block.get() + headSize, file.data() + offset, size);
    }
    return block;
}

constexpr std::int64_t MaxBlock = INT32_MAX; // the size fields are 32-bit signed

// Any image but a plain bitmap: the image reader's DIB, or false with its message in why. The
// reader reads the file itself, only as far as its picture needs.
bool LoadOtherImage(const std::string& fileName, const std::vector<std::uint8_t>& head,
                    TPreviewImage& preview, std::string& why, int boxWidth, int boxHeight) {
    // The file's first bytes, as for a bitmap.
    std::memset(preview.PreviewFileHeader, 0, sizeof preview.PreviewFileHeader);
    if (!head.empty()) {
        std::memcpy(preview.PreviewFileHeader, head.data(),
                    std::min(head.size(), sizeof preview.PreviewFileHeader));
    }
    preview.PreviewWidth = 0;
    preview.PreviewHeight = 0;
    TImageDib dib;
    TImageSize own;
    try {
        std::vector<std::uint8_t> scratch;
        own = ReadImageFileReduced(fileName, boxWidth, boxHeight, dib, scratch);
    } catch (const EInvalidGraphic& e) {
        why = e.Message();
        return false;
    }
    const std::size_t colorBytes = dib.Info.size() - BitmapInfoHeaderBytes;
    auto infoBlock = Block(dib.Info.data(), dib.Info.size(), dib.Info, 0, 0);
    auto bitsBlock = Block(dib.Bits.data(), dib.Bits.size(), dib.Bits, 0, 0);
    preview.PreviewColorBytes = static_cast<std::int32_t>(colorBytes);
    preview.PreviewBitsSize = static_cast<std::int32_t>(dib.Bits.size());
    preview.PreviewWidth = static_cast<std::int16_t>(own.Width);
    preview.PreviewHeight = static_cast<std::int16_t>(own.Height);
    preview.Reduced = dib.Width != own.Width || dib.Height != own.Height;
    preview.ReducedFile = preview.Reduced ? fileName : std::string();
    preview.PreviewInfo = std::move(infoBlock);
    preview.PreviewBits = std::move(bitsBlock);
    return true;
}

} // namespace

bool ReadPreviewBlocks(const std::string& fileName, TPreviewImage& preview, std::string* why,
                       int boxWidth, int boxHeight) {
    preview.Release();
    std::string refusal;
    std::string& reason = why != nullptr ? *why : refusal;
    reason.clear();
    const std::vector<std::uint8_t> head = ReadRegularFile(fileName, PlainBitmapHeadBytes);
    if (!IsPlainBitmap(head.data(), head.size())) {
        return LoadOtherImage(fileName, head, preview, reason, boxWidth, boxHeight);
    }
    const std::vector<std::uint8_t> file = ReadRegularFile(fileName);

    // Both headers, with zeros for what a short file does not supply.
    constexpr std::size_t headersSize = BitmapFileHeaderBytes + BitmapInfoHeaderBytes;
    std::uint8_t headers[headersSize] = {};
    if (!file.empty()) {
        std::memcpy(headers, file.data(), std::min(file.size(), headersSize));
    }
    std::memcpy(preview.PreviewFileHeader, headers, BitmapFileHeaderBytes);
    const std::uint8_t* infoHeader = headers + BitmapFileHeaderBytes;
    const BITMAPINFOHEADER info = ReadBitmapInfoHeader(infoHeader);

    preview.PreviewWidth = static_cast<std::int16_t>(info.biWidth & 0xFFFF);
    preview.PreviewHeight = static_cast<std::int16_t>(info.biHeight & 0xFFFF);
    // The builds refuse a top-down run-length encoded bitmap as one whose planes are wrong; so
    // does the preview, with the same words.
    if (info.biPlanes != 1 || PlainBitmapTopDownRle(headers)) {
        reason = fileName + " is an Invalid Windows Bitmap";
        return false;
    }
    if (!FrameSizeAllowed(info.biWidth, info.biHeight)) {
        reason = FrameTooLargeText(fileName, info.biWidth, info.biHeight);
        return false;
    }

    std::uint64_t entries = 0;
    switch (info.biBitCount) {
    case 1:
        entries = 2;
        break;
    case 4:
        entries = 16;
        break;
    case 8:
        entries = 256;
        break;
    default:
        entries = info.biBitCount > 8 ? 0 : info.biClrUsed;
        break;
    }
    const std::size_t colorBytes =
        Available(file, headersSize, std::min<std::uint64_t>(entries * 4, MaxBlock));

    const std::uint32_t fileSize = Le32(preview.PreviewFileHeader + 2);
    const std::uint32_t bitsOffset = Le32(preview.PreviewFileHeader + 10);
    const std::int64_t declared = std::int64_t{fileSize} - bitsOffset;
    const std::size_t bitsSize =
        Available(file, bitsOffset,
                  static_cast<std::uint64_t>(std::clamp<std::int64_t>(declared, 0, MaxBlock)));

    auto infoBlock = Block(infoHeader, BitmapInfoHeaderBytes, file, headersSize, colorBytes);
    auto bitsBlock = Block(nullptr, 0, file, bitsOffset, bitsSize);

    preview.PreviewColorBytes = static_cast<std::int32_t>(colorBytes);
    preview.PreviewBitsSize = static_cast<std::int32_t>(bitsSize);
    preview.PreviewInfo = std::move(infoBlock);
    preview.PreviewBits = std::move(bitsBlock);
    return true;
}

void LoadPreviewImage(const std::string& fileName, TPreviewImage& preview) {
    LoadPreviewImage(fileName, preview, 0, 0);
}

void LoadPreviewImage(const std::string& fileName, TPreviewImage& preview, int boxWidth,
                      int boxHeight) {
    std::string why;
    if (!ReadPreviewBlocks(fileName, preview, &why, boxWidth, boxHeight)) {
        Dialogs().ShowMessage(why);
    }
}

bool LoadPreviewImageIfLoadable(const std::string& fileName, TPreviewImage& preview, int boxWidth,
                                int boxHeight) {
    const std::vector<std::uint8_t> head = ReadRegularFile(fileName, PlainBitmapHeadBytes);
    const bool headPasses = IsLoadableBitmapHead(head.data(), head.size());
    if (headPasses || IsPlainBitmap(head.data(), head.size())) {
        // The plain road (a bitmap cut short of its header size is tested by the image reader).
        if (!headPasses && !IsReadableImageFileQuickly(fileName)) {
            return false;
        }
        LoadPreviewImage(fileName, preview, boxWidth, boxHeight);
        return true;
    }
    // The reading is the test: what it refuses, the test would have refused too, unless the
    // picture decodes and only its conversion fails, which the reading reports as ever.
    TPreviewImage read;
    std::string why;
    if (ReadPreviewBlocks(fileName, read, &why, boxWidth, boxHeight)) {
        preview = std::move(read);
        return true;
    }
    if (!IsReadableImageFileQuickly(fileName)) {
        return false;
    }
    preview = std::move(read);
    Dialogs().ShowMessage(why);
    return true;
}

bool PreviewServes(const TPreviewImage& preview, bool fit, int areaWidth, int areaHeight) {
    if (!preview.Held() || !preview.Reduced) {
        return true;
    }
    const int width = preview.PreviewWidth;
    const int height = std::abs(int{preview.PreviewHeight});
    if (!fit || (width <= areaWidth && height <= areaHeight)) {
        return false;
    }
    const BITMAPINFOHEADER info = ReadBitmapInfoHeader(preview.PreviewInfo.get());
    const TPreviewSize fitted = FitInside(width, height, areaWidth, areaHeight);
    return info.biWidth >= fitted.Width && std::abs(info.biHeight) >= fitted.Height;
}
