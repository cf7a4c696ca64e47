#include "compress/VideoEncoder.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

namespace {

// Quality 0..10000 onto an encoder scale that runs from worst to best.
double Scale(int quality, double worst, double best) {
    return worst + (best - worst) * std::clamp(quality, 0, 10000) / 10000.0;
}

// x264's AVX-512 routines make its output depend on what its own fresh buffers held before:
// the same frames through the same settings then come out as other bytes from build to build
// (a different quantiser here and there). A machine with AVX-512 has every older extension
// x264 uses, so those are named instead; its output is then the same every time, at a few
// per cent more CPU time. Other machines keep x264's own choice.
void KeepX264Reproducible(AVCodecContext* ctx) {
    if (!(av_get_cpu_flags() & AV_CPU_FLAG_AVX512)) {
        return;
    }
    av_opt_set(ctx->priv_data, "x264-params",
               "asm=MMX2,SSE,SSE2,SSE2Fast,LZCNT,SSSE3,SSE4.1,SSE4.2,AVX,FMA3,BMI1,BMI2,AVX2,"
               "Cache64",
               0);
}

} // namespace

int TVideoEncoder::Open(const TCompressor& compressor, int width, int height, AVRational timeBase,
                        const TCompressSettings& settings, bool ownThread) {
    Close();
    if (compressor.Encoder == nullptr || width <= 0 || height <= 0 || timeBase.num <= 0 ||
        timeBase.den <= 0) {
        return AVERROR(EINVAL);
    }
    AVCodecContext* ctx = avcodec_alloc_context3(compressor.Encoder);
    if (ctx == nullptr) {
        return AVERROR(ENOMEM);
    }
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = compressor.PixelFormat;
    if (settings.Alpha && compressor.AlphaFormat != AV_PIX_FMT_NONE) {
        ctx->pix_fmt = compressor.AlphaFormat; // keeps the frames' alpha
    }
    const TYuvColour colour = StreamColour(compressor, ctx->pix_fmt, settings.ContainerTags);
    ctx->color_primaries = colour.Primaries;
    ctx->color_trc = colour.Transfer;
    ctx->colorspace = colour.Matrix;
    ctx->color_range = colour.Range;
    ctx->time_base = timeBase;
    ctx->framerate = av_inv_q(timeBase);
    ctx->codec_tag = compressor.Handler;
    // Without reordering, packets come out in frame order: AVI stores each at its frame's
    // position. With it, the encoder's own choice (x264 and x265 take B-frames).
    if (!settings.Reorder) {
        ctx->max_b_frames = 0;
    }
    ctx->thread_count = std::max(settings.Threads, 0);

    int lambda = 0;
    const bool byRate = settings.BitRate > 0 && compressor.DataRate;
    if (byRate) {
        ctx->bit_rate = settings.BitRate;
    } else if (settings.Quality >= 0 && compressor.Quality == TQualityControl::QScale) {
        const int q = static_cast<int>(Scale(settings.Quality, 31, 2) + 0.5);
        lambda = q * FF_QP2LAMBDA;
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        ctx->global_quality = lambda;
    } else if (settings.Quality >= 0 && compressor.Quality == TQualityControl::Crf) {
        av_opt_set_double(ctx->priv_data, "crf", Scale(settings.Quality, compressor.CrfWorst, 0),
                          0);
        // VP8 refuses a rate factor below its least quantiser, 4 unless told: the best
        // qualities (above 9365) would not open at all.
        if (std::string(compressor.Encoder->name) == "libvpx") {
            ctx->qmin = 0;
        }
    }
    // Options that are not the encoder's are passed over: one list serves both AV1 encoders.
    const std::string own =
        settings.Alpha && !compressor.AlphaOptions.empty()
            ? compressor.Options + (compressor.Options.empty() ? "" : ":") + compressor.AlphaOptions
            : compressor.Options;
    if (!own.empty()) {
        AVDictionary* options = nullptr;
        av_dict_parse_string(&options, own.c_str(), "=", ":", 0);
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(options, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
            av_opt_set(ctx->priv_data, e->key, e->value, 0);
        }
        av_dict_free(&options);
    }
    if (std::string(compressor.Encoder->name) == "libx264") {
        KeepX264Reproducible(ctx);
    }
    if (settings.GlobalHeader) {
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }

    const int n = settings.KeyFrameEvery;
    if (n > 0) {
        switch (compressor.KeyFrames) {
        case TKeyFrameControl::GopSize:
            ctx->gop_size = n;
            break;
        case TKeyFrameControl::KeyIntMin:
            ctx->keyint_min = n - 1;
            break;
        case TKeyFrameControl::None:
            break;
        }
    }

    const int r = avcodec_open2(ctx, compressor.Encoder, nullptr);
    if (r < 0) {
        avcodec_free_context(&ctx);
        return r;
    }
    ctx_ = ctx;
    constexpr int threaded =
        AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS;
    if (ownThread && !(compressor.Encoder->capabilities & threaded)) {
        thread_ = std::make_unique<TEncoderThread>(ctx_);
    }
    compressor_ = &compressor;
    pixelFormat_ = ctx->pix_fmt;
    colour_ = colour;
    width_ = width;
    height_ = height;
    frameQuality_ = lambda;
    return 0;
}

void TVideoEncoder::Close() {
    thread_.reset(); // before the context it uses
    avcodec_free_context(&ctx_);
    compressor_ = nullptr;
    pixelFormat_ = AV_PIX_FMT_NONE;
    colour_ = {};
    width_ = height_ = 0;
    frameQuality_ = 0;
}

std::vector<uint8_t> TVideoEncoder::OutputFormat() const {
    if (ctx_ == nullptr) {
        return {};
    }
    const int extra = ctx_->extradata != nullptr ? std::max(ctx_->extradata_size, 0) : 0;
    const int bits = ctx_->bits_per_coded_sample > 0 ? ctx_->bits_per_coded_sample : 24;
    BITMAPINFOHEADER h;
    // The size counts the encoder's extradata too, which is copied in right behind the header
    // below.
    h.biSize = BitmapInfoHeaderBytes + static_cast<uint32_t>(extra);
    h.biWidth = width_;
    h.biHeight = height_;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biCompression = compressor_->Handler;
    // Computed in 64 bits and rounded up to whole bytes, then capped to fit the 32-bit field: 640
    // x 480 at 24 bits gives 921600.
    const uint64_t image = (uint64_t{static_cast<uint32_t>(width_)} *
                                static_cast<uint32_t>(height_) * static_cast<uint32_t>(bits) +
                            7) /
                           8;
    h.biSizeImage = static_cast<uint32_t>(std::min<uint64_t>(image, UINT32_MAX));
    std::vector<uint8_t> block(BitmapInfoHeaderBytes + static_cast<size_t>(extra));
    WriteBitmapInfoHeader(h, block.data());
    std::copy(ctx_->extradata, ctx_->extradata + extra, block.begin() + BitmapInfoHeaderBytes);
    return block;
}

int TVideoEncoder::ParametersTo(AVCodecParameters* parameters) const {
    return ctx_ == nullptr ? AVERROR(EINVAL) : avcodec_parameters_from_context(parameters, ctx_);
}

int TVideoEncoder::Send(AVFrame* frame) {
    if (ctx_ == nullptr) {
        return AVERROR(EINVAL);
    }
    if (frame != nullptr) {
        // With AV_CODEC_FLAG_QSCALE the encoder takes its quantiser from the frame, so each one
        // has to carry it. AV_PICTURE_TYPE_NONE leaves the choice of key frames to the encoder,
        // whatever type the frame came with.
        frame->quality = frameQuality_;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
    }
    if (thread_ == nullptr) {
        return avcodec_send_frame(ctx_, frame);
    }
    if (frame == nullptr) {
        return thread_->Send(nullptr);
    }
    // The thread takes the reference it is given: it gets one of its own, so that the caller's
    // frame stays as avcodec_send_frame leaves it (a constant rate sends it again).
    AVFrame* own = av_frame_clone(frame);
    if (own == nullptr) {
        return AVERROR(ENOMEM);
    }
    const int r = thread_->Send(own);
    av_frame_free(&own);
    return r;
}

int TVideoEncoder::Receive(AVPacket* packet) {
    if (ctx_ == nullptr) {
        return AVERROR(EINVAL);
    }
    return thread_ ? thread_->Receive(packet) : avcodec_receive_packet(ctx_, packet);
}
