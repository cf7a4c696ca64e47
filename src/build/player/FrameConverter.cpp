#include "build/player/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

TFrameConverter::~TFrameConverter() {
    sws_freeContext(context_);
}

bool TFrameConverter::Convert(const AVFrame& Frame, TRgbImage& Image) {
    const auto format = static_cast<AVPixelFormat>(Frame.format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (descriptor == nullptr || Frame.width <= 0 || Frame.height <= 0) {
        return false;
    }
    // The same size out as in: nothing is scaled, so SWS_POINT costs least.
    context_ =
        sws_getCachedContext(context_, Frame.width, Frame.height, format, Frame.width, Frame.height,
                             AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
    if (context_ == nullptr) {
        return false;
    }
    const size_t count = static_cast<size_t>(Frame.width) * Frame.height;
    Image.Pixels.resize(count);
    Image.Width = Frame.width;
    Image.Height = Frame.height;
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(Image.Pixels.data()), nullptr, nullptr,
                          nullptr};
    const int targetStride[4] = {Frame.width * 4, 0, 0, 0};
    sws_scale(context_, Frame.data, Frame.linesize, 0, Frame.height, target, targetStride);
    // Screen images are opaque: the fourth byte of a 32-bit DIB or of a palette entry is not
    // an alpha value.
    if (descriptor->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) {
        for (uint32_t& pixel : Image.Pixels) {
            pixel |= 0xff000000u;
        }
    }
    return true;
}
