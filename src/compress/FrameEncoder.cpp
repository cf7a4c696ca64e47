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

bool EncodesByGroups(const TEncoding& encoding) {
    return encoding.Compressor != nullptr && encoding.Compressor->Encoder != nullptr &&
           encoding.Compressor->Handler == mmioFOURCC('H', '2', '6', '4') &&
           encoding.Settings.KeyFrameEvery > 0;
}

int SplittableFrames(const TEncoding& encoding) {
    if (encoding.Compressor == nullptr || encoding.Compressor->Encoder == nullptr) {
        return 0;
    }
    const std::string name = encoding.Compressor->Encoder->name;
    if (StandsAlone(name)) {
        return 1;
    }
    // MS Video 1 makes a key frame every keyint_min + 1 frames, FFV1 and x264 every gop_size
    // frames: the interval asked for. Without one they follow defaults of their own.
    if ((GroupsByKeyFrames(name) || EncodesByGroups(encoding)) &&
        encoding.Settings.KeyFrameEvery > 0) {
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

TFrameEncoder::TFrameEncoder() : frame_(av_frame_alloc()), packet_(av_packet_alloc()) {}

TFrameEncoder::TFrameEncoder(const TEncoding& encoding) : TFrameEncoder() {
    // A format the picture maker refuses leaves every frame failing.
    SetFormat(encoding.Format.data(), encoding.Format.size());
    ComposeAlpha(encoding.Alpha);
    Open(encoding, TEncoderCores::CallersOnly);
}

TFrameEncoder::~TFrameEncoder() {
    encoder_.Close();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

int TFrameEncoder::Open(const TEncoding& encoding, TEncoderCores cores) {
    if (encoding.Compressor == nullptr || !HasBuffers()) {
        return AVERROR(EINVAL);
    }
    compressor_ = encoding.Compressor;
    TCompressSettings settings = encoding.Settings;
    if (cores == TEncoderCores::CallersOnly) {
        settings.Threads = 1;
    }
    return encoder_.Open(*encoding.Compressor, encoding.Width, encoding.Height, encoding.TimeBase,
                         settings, cores == TEncoderCores::Own);
}

TDibStatus TFrameEncoder::SetFormat(const uint8_t* format, size_t bytes) {
    return picture_.SetFormat(format, bytes);
}

TEncodeStatus TFrameEncoder::Send(const void* bits, size_t size, size_t slack) {
    if (!IsOpen()) {
        return TEncodeStatus::EncoderFailed;
    }
    // The block is read under the stream's format, never past its own size.
    switch (picture_.Make(static_cast<const uint8_t*>(bits), size, encoder_.PixelFormat(),
                          encoder_.Colour(), encoder_.Width(), encoder_.Height(), frame_, slack)) {
    case TDibStatus::Ok:
        break;
    case TDibStatus::ShortPixels:
        return TEncodeStatus::ShortPixels;
    case TDibStatus::NoMemory:
        return TEncodeStatus::NoMemory;
    default:
        return TEncodeStatus::BadPicture;
    }
    // The frame keeps its buffers for the next one; an encoder that holds on to it has a
    // reference of its own, and the next frame then gets new buffers.
    return SendPicture(frame_);
}

TEncodeStatus TFrameEncoder::SendPicture(AVFrame* picture) {
    if (!IsOpen()) {
        return TEncodeStatus::EncoderFailed;
    }
    if (picture == nullptr || picture->format != encoder_.PixelFormat() ||
        picture->width != encoder_.Width() || picture->height != encoder_.Height()) {
        return TEncodeStatus::BadPicture;
    }
    picture->pts = frames_;
    const int sent = encoder_.Send(picture);
    if (sent < 0) {
        return sent == AVERROR(ENOMEM) ? TEncodeStatus::NoMemory : TEncodeStatus::EncoderFailed;
    }
    ++frames_;
    return TEncodeStatus::Ok;
}

TPictureFormat TFrameEncoder::PictureFormat() const {
    return {picture_.Format(), encoder_.PixelFormat(), encoder_.Colour(),
            encoder_.Width(),  encoder_.Height(),      compose_};
}

void TFrameEncoder::ComposeAlpha(bool compose) {
    compose_ = compose;
    picture_.ComposeAlpha(compose);
}

bool TFrameEncoder::Drain(const std::function<void(const AVPacket& packet)>& take) {
    if (!IsOpen()) {
        return false;
    }
    for (;;) {
        const int r = encoder_.Receive(packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        take(*packet_);
        av_packet_unref(packet_);
    }
}

bool TFrameEncoder::Flush() {
    if (!IsOpen()) {
        return false;
    }
    if (frames_ == 0) {
        return true;
    }
    const int r = encoder_.Send(nullptr);
    return r >= 0 || r == AVERROR_EOF;
}

bool TFrameEncoder::Delays() const {
    return compressor_ != nullptr && compressor_->Encoder != nullptr &&
           (compressor_->Encoder->capabilities & AV_CODEC_CAP_DELAY) != 0;
}

bool TFrameEncoder::Encode(const void* bits, size_t size, std::vector<TEncodedPacket>& out,
                           size_t slack) {
    return Send(bits, size, slack) == TEncodeStatus::Ok && DrainInto(out);
}

bool TFrameEncoder::Finish(std::vector<TEncodedPacket>& out) {
    if (!IsOpen() || frames_ == 0) {
        return IsOpen();
    }
    return Flush() && DrainInto(out);
}

bool TFrameEncoder::DrainInto(std::vector<TEncodedPacket>& out) {
    return Drain([&](const AVPacket& packet) {
        TEncodedPacket p;
        p.Frame = packet.pts != AV_NOPTS_VALUE ? packet.pts
                  : out.empty()                ? frames_ - 1
                                               : out.back().Frame + 1;
        p.Data.assign(packet.data, packet.data + packet.size);
        p.Key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(p));
    });
}
