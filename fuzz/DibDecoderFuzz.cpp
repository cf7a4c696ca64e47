// The DIB decoder on its own: a bitmap file cut at its pixel offset into the format block and
// the pixel block, each copied into an allocation of its exact size so that a read past either
// block is caught, decoded and converted into the pixel formats the drawing layer and the
// encoders are fed with.
#include "FuzzTargets.h"

#include <algorithm>
#include <memory>

#include "common/ByteOrder.h"
#include "display/DibDecoder.h"
#include "display/DibFormat.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct TFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Pictures above this many pixels are only decoded: converting them several ways takes long
// and finds nothing the smaller ones do not.
constexpr long long MaxConvertedPixels = 4096LL * 4096;

} // namespace

std::string FuzzDibDecoder(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TDibDecoder decoder;
    if (!decoder.IsOpen()) {
        return "the BMP decoder could not be opened";
    }
    if (size < BitmapFileHeaderBytes) {
        return {};
    }
    std::size_t offset = Le32(data + 10);
    if (offset < BitmapFileHeaderBytes || offset > size) {
        offset = size;
    }
    // Blocks of their own exact size; an empty block is a null pointer, as callers give it.
    const std::size_t infoSize = offset - BitmapFileHeaderBytes;
    const std::size_t bitsSize = size - offset;
    auto infoBlock = std::make_unique<std::uint8_t[]>(infoSize);
    auto bitsBlock = std::make_unique<std::uint8_t[]>(bitsSize);
    std::copy(data + BitmapFileHeaderBytes, data + offset, infoBlock.get());
    std::copy(data + offset, data + size, bitsBlock.get());
    const std::uint8_t* info = infoSize == 0 ? nullptr : infoBlock.get();
    const std::uint8_t* bits = bitsSize == 0 ? nullptr : bitsBlock.get();

    TDibLayout layout;
    (void)CheckDib(info, infoSize, bitsSize, &layout);
    const TDibStatus status = decoder.Decode(info, infoSize, bits, bitsSize);
    if (status != TDibStatus::Ok) {
        return decoder.Picture() != nullptr ? "a refused DIB left a picture" : "";
    }
    const AVFrame* picture = decoder.Picture();
    if (picture == nullptr || picture->width != layout.Width || picture->height != layout.Height) {
        return "the picture's size is not the header's";
    }
    if (static_cast<long long>(layout.Width) * layout.Height > MaxConvertedPixels) {
        return {};
    }
    std::unique_ptr<AVFrame, TFrameDeleter> converted(av_frame_alloc());
    for (const AVPixelFormat format :
         {AV_PIX_FMT_RGB32, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB555LE}) {
        const TDibStatus result = decoder.ConvertTo(format, converted.get());
        if (result == TDibStatus::Ok &&
            (converted->width != layout.Width || converted->height != layout.Height ||
             converted->format != format)) {
            return "a converted picture has another size or format";
        }
        if (result != TDibStatus::Ok && result != TDibStatus::Convert &&
            result != TDibStatus::NoMemory) {
            return std::string("a decoded picture did not convert: ") + DibStatusText(result);
        }
    }
    return {};
}
