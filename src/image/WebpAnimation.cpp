#include "image/WebpAnimation.h"

#include <cstring>

#include "common/Exceptions.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <webp/demux.h>

namespace {

struct TAnimDecoder {
    WebPAnimDecoder* Decoder = nullptr;
    ~TAnimDecoder() { WebPAnimDecoderDelete(Decoder); }
};

} // namespace

void DecodeWebpAnimation(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                         AVFrame* picture) {
    const std::string damaged = fileName + " is a damaged or incomplete WebP animation";
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw EInvalidGraphic(fileName + " is a WebP animation, which this system has no "
                                         "decoder for");
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData webp{data, size};
    TAnimDecoder anim;
    anim.Decoder = WebPAnimDecoderNew(&webp, &options);
    WebPAnimInfo info;
    if (anim.Decoder == nullptr || !WebPAnimDecoderGetInfo(anim.Decoder, &info)) {
        throw EInvalidGraphic(damaged);
    }
    if (info.frame_count == 0 || !WebPAnimDecoderHasMoreFrames(anim.Decoder)) {
        throw EInvalidGraphic(fileName + " holds no picture");
    }
    std::uint8_t* pixels = nullptr;
    int end = 0;
    if (!WebPAnimDecoderGetNext(anim.Decoder, &pixels, &end)) {
        throw EInvalidGraphic(damaged);
    }
    const int width = static_cast<int>(info.canvas_width);
    const int height = static_cast<int>(info.canvas_height);
    av_frame_unref(picture);
    picture->format = AV_PIX_FMT_BGRA;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0) {
        throw EOutOfResources("Out of memory");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                    pixels + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
}
