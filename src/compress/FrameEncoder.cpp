#include "compress/FrameEncoder.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// Tried frame by frame against one encoder over a whole stream. Cinepak is left out: it tunes
// its strips from frame to frame across key frames, so a fresh encoder starts differently.
bool StandsAlone(const std::string& encoder) {
    return encoder == "mjpeg" || encoder == "huffyuv" || encoder == "utvideo" || encoder == "png";
}
bool GroupsByKeyFrames(const std::string& encoder) {
    return encoder == "msvideo1" || encoder == "ffv1";
}

} // namespace

int SplittableFrames(const TEncoding& encoding) {
    if (encoding.Compressor == nullptr || encoding.Compressor->Encoder == nullptr) {
        return 0;
    }
    const std::string name = encoding.Compressor->Encoder->name;
    if (StandsAlone(name)) {
        return 1;
    }
    // MS Video 1 makes a key frame every keyint_min + 1 frames, FFV1 every gop_size frames:
    // both the interval asked for. Without one they follow defaults of their own.
    if (GroupsByKeyFrames(name) && encoding.Settings.KeyFrameEvery > 0) {
        return encoding.Settings.KeyFrameEvery;
    }
    return 0;
}

int64_t WorkerBytes(const TEncoding& encoding) {
    // Bytes per pixel, from the rise of the peak memory per worker measured at 1920 x 1080: the
    // frame file and the encoder's input (3 and 2 to 3 bytes a pixel), the output buffer
    // libavcodec clears for one packet at its largest (9 bytes a pixel for MS Video 1, 8 for
    // HuffYUV), MS Video 1's copy of its last frame, and a lossless encoder's large packets.
    const std::string name = encoding.Compressor != nullptr && encoding.Compressor->Encoder
                                 ? encoding.Compressor->Encoder->name
                                 : "";
    const int64_t perPixel = name == "mjpeg" ? 14 : name == "msvideo1" ? 18 : 28;
    return perPixel * std::max(encoding.Width, 1) * std::max(encoding.Height, 1);
}

TFrameEncoder::TFrameEncoder(const TEncoding& encoding)
    : encoding_(encoding), frame_(av_frame_alloc()), packet_(av_packet_alloc()) {
    if (encoding.Compressor == nullptr || frame_ == nullptr || packet_ == nullptr) {
        return;
    }
    TCompressSettings settings = encoding.Settings;
    settings.Threads = 1; // the build runs many of these side by side
    // A format the picture maker refuses leaves every frame failing.
    picture_.SetFormat(encoding.Format.data(), encoding.Format.size());
    encoder_.Open(*encoding.Compressor, encoding.Width, encoding.Height, encoding.TimeBase,
                  settings);
}

TFrameEncoder::~TFrameEncoder() {
    encoder_.Close();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

bool TFrameEncoder::Encode(const void* bits, size_t size, std::vector<TEncodedPacket>& out,
                           size_t slack) {
    if (!IsOpen()) {
        return false;
    }
    // The block is read under the stream's format, never past its own size.
    if (picture_.Make(static_cast<const uint8_t*>(bits), size, encoder_.PixelFormat(),
                      encoder_.Width(), encoder_.Height(), frame_, slack) != TDibStatus::Ok) {
        return false;
    }
    frame_->pts = frames_;
    // The frame keeps its buffers for the next one; an encoder that holds on to it has a
    // reference of its own, and the next frame then gets new buffers.
    const int sent = encoder_.Send(frame_);
    if (sent < 0) {
        return false;
    }
    ++frames_;
    return Drain(out);
}

bool TFrameEncoder::Delays() const {
    return encoding_.Compressor != nullptr &&
           (encoding_.Compressor->Encoder->capabilities & AV_CODEC_CAP_DELAY) != 0;
}

bool TFrameEncoder::Finish(std::vector<TEncodedPacket>& out) {
    if (!IsOpen() || frames_ == 0) {
        return IsOpen();
    }
    const int r = encoder_.Send(nullptr);
    if (r < 0 && r != AVERROR_EOF) {
        return false;
    }
    return Drain(out);
}

bool TFrameEncoder::Drain(std::vector<TEncodedPacket>& out) {
    for (;;) {
        const int r = encoder_.Receive(packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        TEncodedPacket p;
        p.Frame = packet_->pts != AV_NOPTS_VALUE ? packet_->pts
                  : out.empty()                  ? frames_ - 1
                                                 : out.back().Frame + 1;
        p.Data.assign(packet_->data, packet_->data + packet_->size);
        p.Key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet_);
        out.push_back(std::move(p));
    }
}
