#include "player/FrameConverter.h"

#include <cstring>

#include "common/PlainYuv.h"
#include "common/YuvColour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

TFrameConverter::~TFrameConverter() {
    sws_freeContext(context_);
}

namespace {

// The alignment of the rows swscale writes, as FFmpeg aligns the rows of its own frames.
constexpr size_t RowAlignment = 64;

} // namespace

bool TFrameConverter::Convert(const AVFrame& Frame, TRgbImage& Image) {
    bool fullRange = Frame.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format =
        PlainYuvFormat(static_cast<AVPixelFormat>(Frame.format), fullRange);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (descriptor == nullptr || Frame.width <= 0 || Frame.height <= 0) {
        return false;
    }
    // The same size out as in: nothing is scaled, so SWS_POINT costs least.
    SwsContext* context =
        sws_getCachedContext(context_, Frame.width, Frame.height, format, Frame.width, Frame.height,
                             AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
    // A new context replaces (and frees) the old one, also when making it fails.
    const bool fresh = context != context_;
    context_ = context;
    if (context_ == nullptr) {
        return false;
    }
    // Back by the stream's tags: its matrix (BT.601 when it names none) and range. A stream
    // may declare a colour space the enumeration does not name; reading the field as an
    // enumeration would then be undefined, so it is read as the number it holds.
    int colorspace = 0;
    static_assert(sizeof(colorspace) == sizeof(Frame.colorspace));
    std::memcpy(&colorspace, &Frame.colorspace, sizeof(colorspace));
    if (IsYuvFormat(format) && (fresh || fullRange != fullRange_ || colorspace != colorspace_)) {
        sws_setColorspaceDetails(context_, SwsCoefficients(colorspace), fullRange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        fullRange_ = fullRange;
        colorspace_ = colorspace;
    }
    // swscale may store past the last pixel of a row (pixel pairs that share their chroma,
    // wide vector stores), as FFmpeg's own padded rows allow; so it writes into rows like
    // those, and the pixels are copied out.
    const size_t rowBytes = static_cast<size_t>(Frame.width) * 4;
    const size_t stride = (rowBytes + RowAlignment - 1) / RowAlignment * RowAlignment;
    rows_.resize(stride * Frame.height + RowAlignment);
    uint8_t* target[4] = {rows_.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {static_cast<int>(stride), 0, 0, 0};
    sws_scale(context_, Frame.data, Frame.linesize, 0, Frame.height, target, targetStride);
    Image.Pixels.resize(static_cast<size_t>(Frame.width) * Frame.height);
    Image.Width = Frame.width;
    Image.Height = Frame.height;
    for (int y = 0; y < Frame.height; ++y) {
        std::memcpy(Image.Pixels.data() + static_cast<size_t>(y) * Frame.width,
                    rows_.data() + stride * y, rowBytes);
    }
    // Screen images are opaque: the fourth byte of a 32-bit DIB or of a palette entry is not
    // an alpha value.
    if (descriptor->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) {
        for (uint32_t& pixel : Image.Pixels) {
            pixel |= 0xff000000u;
        }
    }
    return true;
}
