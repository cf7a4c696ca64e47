// The animated WebP kind, through libwebp's animation encoder: each frame is added at its start
// and the animation ends at the movie's end, all in milliseconds rounded from the exact times,
// so the rounding never adds up and the last frame keeps its hold. Lossless by default; the
// lossy compressor takes the quality. The encoder keeps the encoded frames until the end,
// when the file is written at once. The animation encoder makes a frame the same as the one
// before part of it, so a constant rate is assembled here from frames encoded one at a time,
// each period its own frame (a copy takes the bytes of the frame it copies).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "compress/Compressors.h"
#include "compress/EncodedMovie.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <webp/encode.h>
#include <webp/mux.h>

namespace {

class TWebpMovie : public TEncodedMovie {
public:
    using TEncodedMovie::TEncodedMovie;

    ~TWebpMovie() override {
        (void)Close(0);
        WebPAnimEncoderDelete(encoder_);
        WebPMuxDelete(mux_);
    }

protected:
    bool OpenOutput(const TCompressor& compressor, std::string& reason) override {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_)) {
            reason = "libwebp does not match the program";
            return false;
        }
        options.anim_params.loop_count = Options().Loop;
        // Lossless, the quality is the effort; lossy, the options' quality on libwebp's scale.
        const uint32_t quality = Codec().Options().dwQuality;
        config_.lossless = compressor.Lossless ? 1 : 0;
        config_.quality = compressor.Lossless || quality > ICQUALITY_HIGH
                              ? 75.0f
                              : static_cast<float>(quality) / 100.0f;
        loop_ = options.anim_params;
        if (Options().ConstantRate) {
            mux_ = WebPMuxNew();
        } else {
            encoder_ =
                WebPAnimEncoderNew(Codec().Encoder().Width(), Codec().Encoder().Height(), &options);
        }
        if (encoder_ == nullptr && mux_ == nullptr) {
            reason = "out of memory";
            return false;
        }
        return true;
    }

    AVPixelFormat PictureFormat() const override { return AV_PIX_FMT_BGRA; }

    bool Take(AVFrame* picture, int64_t position) override {
        if (mux_ != nullptr) {
            return TakePeriod(picture, position);
        }
        WebPPicture frame;
        if (!WebPPictureInit(&frame)) {
            return false;
        }
        frame.width = picture->width;
        frame.height = picture->height;
        frame.use_argb = 1;
        bool ok = WebPPictureImportBGRA(&frame, picture->data[0], picture->linesize[0]) != 0 &&
                  WebPAnimEncoderAdd(encoder_, &frame, Milliseconds(position), &config_) != 0;
        WebPPictureFree(&frame);
        return ok;
    }

    bool Finish(int64_t end, bool ok) override {
        if (!ok || (encoder_ == nullptr && mux_ == nullptr)) {
            return false;
        }
        // The end time closes the last frame.
        WebPData data;
        WebPDataInit(&data);
        if (mux_ != nullptr) {
            ok = (pending_ < 0 || PushPending(end)) &&
                 WebPMuxSetCanvasSize(mux_, Codec().Encoder().Width(),
                                      Codec().Encoder().Height()) == WEBP_MUX_OK &&
                 WebPMuxSetAnimationParams(mux_, &loop_) == WEBP_MUX_OK &&
                 WebPMuxAssemble(mux_, &data) == WEBP_MUX_OK;
        } else {
            ok = WebPAnimEncoderAdd(encoder_, nullptr, Milliseconds(end), nullptr) != 0 &&
                 WebPAnimEncoderAssemble(encoder_, &data) != 0;
        }
        std::FILE* file = ok ? Output().Open() : nullptr;
        ok = file != nullptr && std::fwrite(data.bytes, 1, data.size, file) == data.size;
        if (file != nullptr) {
            ok = std::fclose(file) == 0 && ok;
        }
        WebPDataClear(&data);
        return ok;
    }

private:
    // One period of a constant rate: the frame before it ends here, and this one is encoded
    // unless it shows what that one showed.
    bool TakePeriod(AVFrame* picture, int64_t position) {
        if (pending_ >= 0 && !PushPending(position)) {
            return false;
        }
        pending_ = position;
        const size_t row = static_cast<size_t>(picture->width) * 4;
        bool same = !encoded_.empty() && shown_.size() == row * picture->height;
        for (int y = 0; same && y < picture->height; ++y) {
            same = std::memcmp(shown_.data() + row * y, picture->data[0] + picture->linesize[0] * y,
                               row) == 0;
        }
        if (same) {
            return true;
        }
        shown_.resize(row * picture->height);
        for (int y = 0; y < picture->height; ++y) {
            std::memcpy(shown_.data() + row * y, picture->data[0] + picture->linesize[0] * y, row);
        }
        WebPPicture frame;
        WebPMemoryWriter writer;
        if (!WebPPictureInit(&frame)) {
            return false;
        }
        WebPMemoryWriterInit(&writer);
        frame.width = picture->width;
        frame.height = picture->height;
        frame.use_argb = 1;
        frame.writer = WebPMemoryWrite;
        frame.custom_ptr = &writer;
        const bool ok =
            WebPPictureImportBGRA(&frame, picture->data[0], picture->linesize[0]) != 0 &&
            WebPEncode(&config_, &frame) != 0;
        if (ok) {
            encoded_.emplace_back(writer.mem, writer.mem + writer.size);
        }
        WebPMemoryWriterClear(&writer);
        WebPPictureFree(&frame);
        return ok;
    }

    // The frame of the period that started at pending_, lasting until position.
    bool PushPending(int64_t position) {
        WebPMuxFrameInfo frame;
        std::memset(&frame, 0, sizeof frame);
        frame.bitstream.bytes = encoded_.back().data();
        frame.bitstream.size = encoded_.back().size();
        frame.duration = Milliseconds(position) - Milliseconds(pending_);
        frame.id = WEBP_CHUNK_ANMF;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = WEBP_MUX_NO_BLEND;
        return WebPMuxPushFrame(mux_, &frame, 0) == WEBP_MUX_OK;
    }

    int Milliseconds(int64_t position) const {
        return static_cast<int>(std::min<int64_t>(TimeIn(position, 1000), INT32_MAX));
    }

    WebPAnimEncoder* encoder_ = nullptr;
    WebPConfig config_;
    WebPMuxAnimParams loop_;
    // A constant rate's frames: the mux refers to the encoded pictures, kept here until the end.
    WebPMux* mux_ = nullptr;
    std::deque<std::vector<uint8_t>> encoded_;
    std::vector<uint8_t> shown_; // the pixels of the latest picture encoded
    int64_t pending_ = -1;       // the start of the period whose end is not known yet
};

} // namespace

std::unique_ptr<TMovieWriter> MakeWebpMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options) {
    return std::make_unique<TWebpMovie>(messages, format, compressed, options);
}
