#include "image/ImageReader.h"

#include <algorithm>
#include <new>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "common/InputFile.h"
#include "image/BmpMasks.h"
#include "image/HeifImage.h"
#include "image/ImageDecode.h"
#include "image/ImageDib.h"
#include "image/ImageHeader.h"
#include "image/ImageOrientation.h"
#include "image/ImageSource.h"
#include "image/PngData.h"
#include "image/PngRows.h"
#include "image/WebpAnimation.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

constexpr std::size_t HeadBytes = 64 << 10;

// The result is as long as the bytes really read, at most limit, so callers pass its data and size
// on unchecked; an empty file gives an empty vector.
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

// The first bytes of the source into scratch.
void ReadHead(TImageSource& source, std::uint64_t bytes, std::vector<std::uint8_t>& scratch) {
    try {
        scratch.resize(static_cast<std::size_t>(std::min(source.Size(), bytes)));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    scratch.resize(source.ReadAt(0, scratch.data(), scratch.size()));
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
    const std::uint32_t compression = Le32(h + 30);
    return Le32(h + 14) == 40 && compression <= 2; // BI_RGB, BI_RLE8, BI_RLE4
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
    // A copy would free the same frame a second time.
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
};

// A bitmap whose colour masks the BMP decoder does not know: the same picture in a form it
// does know.
void DecodeUnmasked(TImageSource& source, const std::string& fileName, AVFrame* picture,
                    std::vector<std::uint8_t>& scratch) {
    const std::optional<TDeclaredSize> size = DeclaredSize("bmp", source);
    // Checked before the read, so a picture over the limit is refused without loading its data.
    if (size && !FrameSizeAllowed(size->Width, size->Height)) {
        throw EInvalidGraphic(FrameTooLargeText(fileName, size->Width, size->Height));
    }
    ReadHead(source, ImageDataBudget(size), scratch);
    const std::vector<std::uint8_t> plain = UnmaskBitmap(scratch.data(), scratch.size(), fileName);
    // The source only points into plain, which must therefore stay alive and unchanged until
    // DecodeImage returns.
    TMemorySource bitmap(plain.data(), plain.size());
    DecodeImage(bitmap, PlanImage(bitmap, fileName), fileName, picture);
}

// What DecodeAny found besides the picture.
struct TDecoded {
    bool PaletteKind = false; // a kind that its decoder gives as true colour although it is a
                              // palette image (GIF)
    int Orientation = 1;      // how the picture is to be turned to be shown
    bool Direct = false;      // the picture went straight into the DIB (PngRows.h)
};

// The first picture of the image, in the decoder's own form, as stored; or, when direct is
// given and the image is a PNG still TPngRows reads, into direct as it is stored.
TDecoded DecodeAny(TImageSource& source, const std::string& fileName, AVFrame* picture,
                   std::vector<std::uint8_t>& scratch, TImageDib* direct = nullptr) {
    try {
        const TImagePlan plan = PlanImage(source, fileName);
        const std::string& kind = plan.Kind.Kind;
        if (kind == "webp" && IsAnimatedWebp(source)) {
            // The file holds every frame; the one-picture budget is for the first.
            if (!ReadWebpAnimationHead(source, ImageDataBudget(plan.Size), scratch)) {
                throw EInvalidGraphic(TooLargeFileText(fileName, plan.Size));
            }
            DecodeWebpAnimation(scratch.data(), scratch.size(), fileName, picture);
            return {false, plan.Orientation};
        }
        if (IsHeifKind(kind)) {
            DecodeHeif(source, plan, fileName, picture);
            return {false, 1}; // libheif has turned it (see ImageOrientation.h)
        }
        if (kind == "png" || kind == "apng") {
            TSplicedSource lean(source, PngWithoutBulkyMetadata(source));
            const TImagePlan leanPlan = PlanImage(lean, fileName, plan.Orientation);
            // The decoder would refuse it only after its data has been measured.
            if (plan.Size && PngPictureBytes(lean, kind == "apng") > MaxPictureBytes) {
                throw EInvalidGraphic(
                    FrameTooLargeText(fileName, plan.Size->Width, plan.Size->Height));
            }
            if (kind == "png" && direct != nullptr) {
                TPngRows rows(*direct);
                if (rows.Start(lean)) {
                    const TPngData data =
                        MeasurePngData(lean, leanPlan.Bytes, false, nullptr, &rows);
                    if (data == TPngData::TooMuch) {
                        throw EInvalidGraphic(TooLargeFileText(fileName, plan.Size));
                    }
                    if (data == TPngData::Fits && rows.Complete()) {
                        return {false, plan.Orientation, true};
                    }
                }
            }
            if (MeasurePngData(lean, leanPlan.Bytes, kind == "apng", &scratch) ==
                TPngData::TooMuch) {
                throw EInvalidGraphic(TooLargeFileText(fileName, plan.Size));
            }
            if (scratch.empty()) {
                DecodeImage(lean, leanPlan, fileName, picture);
            } else {
                TMemorySource stored(scratch.data(), scratch.size());
                DecodeImage(stored, PlanImage(stored, fileName, plan.Orientation), fileName,
                            picture);
            }
            return {false, plan.Orientation};
        }
        DecodeImage(source, plan, fileName, picture);
        return {kind == "gif", plan.Orientation};
    } catch (const EInvalidGraphic&) {
        ReadHead(source, HeadBytes, scratch);
        if (!HasColourMasks(scratch.data(), scratch.size())) {
            throw;
        }
    }
    DecodeUnmasked(source, fileName, picture, scratch);
    return {};
}

// The picture as a DIB, turned upright; the decoder's picture is let go before it is turned, so
// that no more than two pictures are held at once.
void ReadImageSource(TImageSource& source, const std::string& fileName, TImageDib& dib,
                     std::vector<std::uint8_t>& scratch) {
    TDecoded decoded;
    {
        TPicture picture;
        decoded = DecodeAny(source, fileName, picture.Frame, scratch, &dib);
        if (!decoded.Direct) {
            PictureToDib(picture.Frame, fileName, decoded.PaletteKind, dib);
        }
    }
    OrientDib(dib, decoded.Orientation, scratch);
}

} // namespace

TImageDib ReadImage(const std::uint8_t* data, std::size_t size, const std::string& fileName) {
    TMemorySource source(data, size);
    TImageDib dib;
    std::vector<std::uint8_t> scratch;
    ReadImageSource(source, fileName, dib, scratch);
    return dib;
}

bool IsReadableImageFile(const std::string& fileName) {
    TInputFile file(fileName);
    const std::vector<std::uint8_t> head = ReadAll(file, HeadBytes);
    if (ProbeImageKind(head.data(), head.size()).empty()) {
        return false;
    }
    TFileSource source(file);
    TPicture picture;
    std::vector<std::uint8_t> scratch;
    try {
        // The palette flag is dropped, since no DIB is made from the picture.
        DecodeAny(source, fileName, picture.Frame, scratch);
    } catch (const EInvalidGraphic&) {
        // Only a refused image means false; failures to read or to get memory pass through to the
        // caller.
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
    TFileSource source(file);
    ReadImageSource(source, fileName, dib, scratch);
}
