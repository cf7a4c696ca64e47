/*
 * Recognises an animated WebP by its header, checks its canvas size, then lets libwebp compose one
 * full canvas for each ReadFrame. The constructor adds up the frame durations in advance. Reading
 * is strictly forward, with lastEnd_ carrying each frame's end over as the next one's start, until
 * Rewind resets both the decoder and that time.
 */
#include "player/WebpAnimation.h"

#include <cstring>

#include "player/DeviceError.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <webp/demux.h>

namespace {

EMCIDeviceError CannotPlay(const std::string& fileName, const char* reason) {
    return EMCIDeviceError(Format("Cannot play %s: %s", fileName.c_str(), reason));
}

} // namespace

bool TWebpAnimation::IsAnimation(const uint8_t* data, size_t size) {
    // 21 bytes are needed because the flag read below is in byte 20.
    if (size < 21 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBPVP8X", 8)) {
        return false;
    }
    return (data[20] & 0x02) != 0; // the animation flag of the extended header
}

TWebpAnimation::TWebpAnimation(std::vector<uint8_t> data, const std::string& fileName)
    : data_(std::move(data)) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw CannotPlay(fileName, "libwebp does not match the program");
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    // This only points into data_, and the decoder goes on reading from there, so data_ must stay
    // unchanged while decoder_ exists.
    const WebPData webp{data_.data(), data_.size()};
    // The decoder allocates the whole canvas at once: look at its size first.
    WebPDemuxer* probe = WebPDemux(&webp);
    const uint64_t canvas = probe ? uint64_t{WebPDemuxGetI(probe, WEBP_FF_CANVAS_WIDTH)} *
                                        WebPDemuxGetI(probe, WEBP_FF_CANVAS_HEIGHT)
                                  : 0;
    WebPDemuxDelete(probe);
    // The limit is 134217728 pixels, 512 MiB at four bytes each; 16384 x 8192 just passes. A
    // failed probe gives 0 and is refused too.
    if (canvas == 0 || canvas > (uint64_t{1} << 27)) {
        throw CannotPlay(fileName, "the animation cannot be read");
    }
    decoder_ = WebPAnimDecoderNew(&webp, &options);
    WebPAnimInfo info;
    if (decoder_ == nullptr || !WebPAnimDecoderGetInfo(decoder_, &info) || info.frame_count == 0 ||
        info.canvas_width == 0 || info.canvas_height == 0) {
        // The destructor does not run when a constructor throws, so the decoder is released here.
        WebPAnimDecoderDelete(decoder_);
        throw CannotPlay(fileName, "the animation cannot be read");
    }
    width_ = static_cast<int>(info.canvas_width);
    height_ = static_cast<int>(info.canvas_height);
    // The demuxer knows every frame's duration without decoding one.
    const WebPDemuxer* demux = WebPAnimDecoderGetDemuxer(decoder_);
    WebPIterator it;
    if (WebPDemuxGetFrame(demux, 1, &it)) {
        do {
            duration_ += it.duration;
        } while (WebPDemuxNextFrame(&it));
        WebPDemuxReleaseIterator(&it);
    }
}

TWebpAnimation::~TWebpAnimation() {
    WebPAnimDecoderDelete(decoder_);
}

bool TWebpAnimation::ReadFrame(AVFrame* Frame, int64_t& Start) {
    uint8_t* pixels = nullptr;
    int end = 0;
    if (!WebPAnimDecoderHasMoreFrames(decoder_) ||
        !WebPAnimDecoderGetNext(decoder_, &pixels, &end)) {
        return false;
    }
    // The frame gets a fresh buffer of its own, since libwebp reuses the canvas behind pixels for
    // the next frame.
    av_frame_unref(Frame);
    Frame->format = AV_PIX_FMT_BGRA;
    Frame->width = width_;
    Frame->height = height_;
    if (av_frame_get_buffer(Frame, 0) < 0) {
        return false;
    }
    for (int y = 0; y < height_; ++y) {
        // Copied row by row because linesize may include padding after the width * 4 bytes of
        // pixels.
        std::memcpy(Frame->data[0] + static_cast<ptrdiff_t>(y) * Frame->linesize[0],
                    pixels + static_cast<size_t>(y) * width_ * 4, static_cast<size_t>(width_) * 4);
    }
    // libwebp gives each frame's end; it starts where the one before it ended.
    Start = lastEnd_;
    // With durations of 100 and 50 the ends are 100 and 150, so the starts are 0 and 100.
    lastEnd_ = end;
    Frame->pts = Start;
    return true;
}

void TWebpAnimation::Rewind() {
    WebPAnimDecoderReset(decoder_);
    lastEnd_ = 0;
}
