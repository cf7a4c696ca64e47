/*
 * Copies the picture's pixels into a frame the encoder can read, sends that one frame and returns
 * the packet as a string. Settings must be in place before the step that uses them: the codec's
 * before it is opened, the frame's format and size before its buffer is allocated. Failures leave
 * as exceptions, with the FFmpeg objects released by their holder's destructor.
 */
#include "image/PngEncode.h"

#include <cstring>

#include "common/Exceptions.h"
#include "image/AnimationFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// The encoder's objects, freed in every case.
struct TPngEncoder {
    // Null until allocated, which the free functions accept, so a throw halfway through the
    // allocations leaks nothing.
    AVCodecContext* Codec = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    ~TPngEncoder() {
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        avcodec_free_context(&Codec);
    }
};

} // namespace

std::string EncodePng(const TAnimationPicture& picture) {
    const AVCodec* png = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (png == nullptr) {
        throw EInvalidGraphic("no PNG encoder");
    }
    TPngEncoder e;
    e.Codec = avcodec_alloc_context3(png);
    e.Frame = av_frame_alloc();
    e.Packet = av_packet_alloc();
    if (e.Codec == nullptr || e.Frame == nullptr || e.Packet == nullptr) {
        throw EOutOfResources("Out of memory");
    }
    const AVPixelFormat format = picture.Opaque ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGBA;
    e.Codec->width = picture.Width;
    e.Codec->height = picture.Height;
    e.Codec->pix_fmt = format;
    e.Codec->time_base = {1, 1};
    e.Codec->thread_count = 1;
    if (avcodec_open2(e.Codec, png, nullptr) < 0) {
        throw EInvalidGraphic("the PNG encoder refuses a picture of " +
                              std::to_string(picture.Width) + " x " +
                              std::to_string(picture.Height));
    }
    e.Frame->format = format;
    e.Frame->width = picture.Width;
    e.Frame->height = picture.Height;
    if (av_frame_get_buffer(e.Frame, 0) < 0) {
        throw EOutOfResources("Out of memory");
    }
    const std::size_t width = static_cast<std::size_t>(picture.Width);
    for (int y = 0; y < picture.Height; ++y) {
        const std::uint8_t* from = picture.Rgba.data() + static_cast<std::size_t>(y) * width * 4;
        // Frame rows may be padded for alignment, so they are stepped by linesize; source rows are
        // packed, at 20 bytes for a width of 5.
        std::uint8_t* to = e.Frame->data[0] + static_cast<std::ptrdiff_t>(y) * e.Frame->linesize[0];
        if (picture.Opaque) {
            for (std::size_t x = 0; x < width; ++x) {
                std::memcpy(to + 3 * x, from + 4 * x, 3);
            }
        } else {
            std::memcpy(to, from, width * 4);
        }
    }
    // The null frame tells the encoder that no more input comes, so it gives out the packet
    // instead of asking for another frame.
    if (avcodec_send_frame(e.Codec, e.Frame) < 0 || avcodec_send_frame(e.Codec, nullptr) < 0 ||
        avcodec_receive_packet(e.Codec, e.Packet) < 0) {
        throw EInvalidGraphic("the PNG encoder failed");
    }
    // The bytes are copied out before the packet is freed on return.
    return std::string(reinterpret_cast<const char*>(e.Packet->data),
                       static_cast<std::size_t>(e.Packet->size));
}
