// The animated WebP kind, through libwebp's animation encoder: each frame is added at its start
// and the animation ends at the movie's end, all in milliseconds rounded from the exact times,
// so the rounding never adds up and the last frame keeps its hold. Lossless by default; the
// lossy compressor takes the quality. The encoder keeps the encoded frames until the end,
// when the file is written at once.
#include <algorithm>
#include <climits>
#include <cstdio>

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
        encoder_ =
            WebPAnimEncoderNew(Codec().Encoder().Width(), Codec().Encoder().Height(), &options);
        if (encoder_ == nullptr) {
            reason = "out of memory";
            return false;
        }
        return true;
    }

    AVPixelFormat PictureFormat() const override { return AV_PIX_FMT_BGRA; }

    bool Take(AVFrame* picture, int64_t position) override {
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
        if (!ok || encoder_ == nullptr) {
            return false;
        }
        // The end time closes the last frame.
        WebPData data;
        WebPDataInit(&data);
        ok = WebPAnimEncoderAdd(encoder_, nullptr, Milliseconds(end), nullptr) != 0 &&
             WebPAnimEncoderAssemble(encoder_, &data) != 0;
        std::FILE* file = ok ? Output().Open() : nullptr;
        ok = file != nullptr && std::fwrite(data.bytes, 1, data.size, file) == data.size;
        if (file != nullptr) {
            ok = std::fclose(file) == 0 && ok;
        }
        WebPDataClear(&data);
        return ok;
    }

private:
    int Milliseconds(int64_t position) const {
        return static_cast<int>(std::min<int64_t>(TimeIn(position, 1000), INT32_MAX));
    }

    WebPAnimEncoder* encoder_ = nullptr;
    WebPConfig config_;
};

} // namespace

std::unique_ptr<TMovieWriter> MakeWebpMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options) {
    return std::make_unique<TWebpMovie>(messages, format, compressed, options);
}
