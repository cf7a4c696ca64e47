#include "display/DrawDib.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "display/DibDecoder.h"

extern "C" {
#include <libavutil/frame.h>
}

struct TDrawDibContext {
    TDibDecoder Decoder;
    TDibStatus LastStatus = TDibStatus::Ok;
};

HDRAWDIB DrawDibOpen() {
    auto* hdd = new (std::nothrow) TDrawDibContext;
    // A context whose decoder failed to open is dropped at once, so a handle that is not null has
    // an open decoder.
    if (hdd != nullptr && !hdd->Decoder.IsOpen()) {
        delete hdd;
        return nullptr;
    }
    return hdd;
}

bool DrawDibClose(HDRAWDIB hdd) {
    delete hdd;
    return true;
}

TDibStatus DrawDibLastStatus(HDRAWDIB hdd) {
    return hdd != nullptr ? hdd->LastStatus : TDibStatus::NoMemory;
}

unsigned DrawDibRealize(HDRAWDIB, TSurface&, bool) {
    return 0;
}

namespace {

// Converts the part (left, top)-(right, bottom) of the decoder's picture, placed at (xDst, yDst),
// onto the surface; false with the decoder's refusal in status when it cannot.
bool Copy(TDibDecoder& decoder, TSurface& surface, int xDst, int yDst, std::int64_t left,
          std::int64_t top, std::int64_t right, std::int64_t bottom, TDibStatus& status);

// -1 or the image's own extent: the only sizes drawn, since nothing is stretched.
bool WholeExtent(int requested, int extent) {
    return requested == -1 || requested == extent;
}

} // namespace

bool DrawDibDraw(HDRAWDIB hdd, TSurface& surface, int xDst, int yDst, int dxDst, int dyDst,
                 const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize,
                 int xSrc, int ySrc, int dxSrc, int dySrc, unsigned) {
    if (hdd == nullptr) {
        return false;
    }
    TDibLayout layout;
    hdd->LastStatus = CheckDib(info, infoSize, bitsSize, &layout);
    if (hdd->LastStatus != TDibStatus::Ok) {
        return false;
    }
    const int w = layout.Width;
    const int h = layout.Height;
    if (xSrc != 0 || ySrc != 0 || !WholeExtent(dxSrc, w) || !WholeExtent(dySrc, h) ||
        !WholeExtent(dxDst, w) || !WholeExtent(dyDst, h)) {
        return false;
    }
    // The part of the image that lands on the surface, in 64 bits so no offset overflows.
    const std::int64_t left = std::max<std::int64_t>(xDst, 0);
    const std::int64_t top = std::max<std::int64_t>(yDst, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{xDst} + w, surface.Width());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{yDst} + h, surface.Height());
    if (right <= left || bottom <= top) {
        return false;
    }
    hdd->LastStatus = hdd->Decoder.Decode(info, infoSize, bits, bitsSize);
    const bool drawn =
        hdd->LastStatus == TDibStatus::Ok &&
        Copy(hdd->Decoder, surface, xDst, yDst, left, top, right, bottom, hdd->LastStatus);
    hdd->Decoder.Forget(); // the surface holds what is shown; the picture may be far larger
    return drawn;
}

std::size_t DrawDibHeldBytes(HDRAWDIB hdd) {
    return hdd != nullptr ? hdd->Decoder.HeldBytes() : 0;
}

namespace {

bool Copy(TDibDecoder& decoder, TSurface& surface, int xDst, int yDst, std::int64_t left,
          std::int64_t top, std::int64_t right, std::int64_t bottom, TDibStatus& status) {
    const int cw = static_cast<int>(right - left);
    const int ch = static_cast<int>(bottom - top);
    std::uint32_t* origin = surface.Bits() + static_cast<std::size_t>(top) * surface.Width() + left;
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(origin), nullptr, nullptr, nullptr};
    const int dstStride[4] = {surface.Stride(), 0, 0, 0};
    status = decoder.ConvertRect(static_cast<int>(left - xDst), static_cast<int>(top - yDst), cw,
                                 ch, AV_PIX_FMT_RGB32, dst, dstStride);
    if (status != TDibStatus::Ok) {
        return false;
    }
    // The surface is opaque whatever the conversion left in the alpha byte.
    for (int y = 0; y < ch; ++y) {
        std::uint32_t* row = origin + static_cast<std::size_t>(y) * surface.Width();
        for (int x = 0; x < cw; ++x) {
            row[x] |= 0xFF000000u;
        }
    }
    return true;
}

} // namespace
