// The animated WebP kind. The RIFF file is written here as the frames come, so that time grows
// with the frames and memory does not: VP8X and ANIM first, then one ANMF per frame holding
// libwebp's still encoding of the rectangle that changed since the frame before (even offsets,
// nothing disposed); lossless, the pixels in it that did not change are made transparent and
// blended over the canvas, which saves bytes. A frame is written once the next one tells where it
// ends; starts and the end are milliseconds rounded from the exact times, so the rounding never
// adds up and the last frame keeps its hold. A frame the same as the one before makes that one
// longer, except at a constant rate, where each period is its own frame. A hold past a frame's
// 24-bit duration goes on in frames that change nothing. The RIFF size and the alpha flag go in
// at the end. Lossless by default; the lossy compressor takes the quality.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/ByteOrder.h"
#include "compress/Compressors.h"
#include "compress/EncodedMovie.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <webp/encode.h>

namespace {

constexpr int64_t MaxDuration = 0xFFFFFF; // milliseconds in a frame's 24-bit field
constexpr uint8_t AnimationFlag = 0x02;
constexpr uint8_t AlphaFlag = 0x10;
constexpr long FlagsAt = 20; // VP8X's flags, after the RIFF header and VP8X's own
constexpr uint8_t NoBlend = 0x02;
constexpr uint8_t Clear[4] = {0, 0, 0, 0}; // a transparent pixel, which blending leaves out

// A frame waiting for its end: where it lies on the canvas and its image chunks.
struct TWebpFrame {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Blend = false;
    bool Alpha = false; // some pixel is not opaque
    int64_t Start = 0;  // milliseconds
    std::vector<uint8_t> Chunks;
};

class TWebpMovie : public TEncodedMovie {
public:
    using TEncodedMovie::TEncodedMovie;

    ~TWebpMovie() override {
        (void)Close(0);
        CloseWritten(file_);
    }

protected:
    bool OpenOutput(const TCompressor& compressor, std::string& reason) override {
        if (!WebPConfigInit(&config_)) {
            reason = "libwebp does not match the program";
            return false;
        }
        // Lossless, the quality is the effort; lossy, the options' quality on libwebp's scale.
        const uint32_t quality = Codec().Options().dwQuality;
        config_.lossless = compressor.Lossless ? 1 : 0;
        config_.quality = compressor.Lossless || quality > ICQUALITY_HIGH
                              ? 75.0f
                              : static_cast<float>(quality) / 100.0f;
        width_ = Codec().Encoder().Width();
        height_ = Codec().Encoder().Height();
        if (!MakeStill()) {
            reason = "out of memory";
            return false;
        }
        file_ = Output().Open();
        return file_ != nullptr && WriteHeader();
    }

    AVPixelFormat PictureFormat() const override { return AV_PIX_FMT_BGRA; }

    bool Take(AVFrame* picture, int64_t position) override {
        int x = 0, y = 0, w = 0, h = 0;
        Changed(picture, x, y, w, h);
        if (w == 0 && !Options().ConstantRate) {
            return true; // the frame before lasts longer
        }
        const int64_t start = TimeIn(position, 1000);
        if (waiting_ && !WriteWaiting(start)) {
            return false;
        }
        waiting_ = true;
        if (w == 0) {
            frame_ = still_;
            frame_.Start = start;
            return true;
        }
        frame_ = TWebpFrame{x, y, w, h, false, false, start, {}};
        const uint8_t* pixels = picture->data[0] + picture->linesize[0] * y + 4 * x;
        const int stride = picture->linesize[0];
        frame_.Blend = !shown_.empty() && Blendable(picture);
        if (frame_.Blend ? !Encode(config_, blended_.data(), 4 * w, frame_)
                         : !Encode(config_, pixels, stride, frame_)) {
            return false;
        }
        const size_t row = static_cast<size_t>(width_) * 4;
        shown_.resize(row * height_);
        for (int r = 0; r < h; ++r) {
            std::memcpy(shown_.data() + row * (y + r) + 4 * x, pixels + stride * r, 4 * size_t(w));
        }
        return true;
    }

    bool Finish(int64_t end, bool ok) override {
        ok = ok && file_ != nullptr && (!waiting_ || WriteWaiting(TimeIn(end, 1000))) && Patch();
        waiting_ = false;
        return CloseWritten(file_) && ok;
    }

private:
    // The rectangle where picture differs from the canvas shown, its corner moved up and left to
    // even coordinates; all of it for the first frame, empty (w 0) when nothing changed.
    void Changed(const AVFrame* picture, int& x, int& y, int& w, int& h) const {
        const size_t row = static_cast<size_t>(width_) * 4;
        if (shown_.empty()) {
            w = width_;
            h = height_;
            return;
        }
        int left = width_, right = -1, top = -1, bottom = -1;
        for (int r = 0; r < height_; ++r) {
            const uint8_t* now = picture->data[0] + picture->linesize[0] * r;
            const uint8_t* was = shown_.data() + row * r;
            if (std::memcmp(now, was, row) == 0) {
                continue;
            }
            top = top < 0 ? r : top;
            bottom = r;
            int a = 0;
            while (a < left && std::memcmp(now + 4 * a, was + 4 * a, 4) == 0) {
                ++a;
            }
            int b = width_ - 1;
            while (b > right && std::memcmp(now + 4 * b, was + 4 * b, 4) == 0) {
                --b;
            }
            left = std::min(left, a);
            right = std::max(right, b);
        }
        if (top < 0) {
            return;
        }
        x = left & ~1;
        y = top & ~1;
        w = right + 1 - x;
        h = bottom + 1 - y;
    }

    // Makes blended_ the frame's rectangle with the pixels that did not change made transparent,
    // to be blended over the canvas, which saves bytes. True when that can be done: lossless
    // (lossy, the pixels beside transparent ones lose colour, frame after frame), the rectangle
    // opaque (so its other pixels replace the canvas's as they would unblended) and some of it
    // unchanged.
    bool Blendable(const AVFrame* picture) {
        if (!config_.lossless) {
            return false;
        }
        const size_t row = static_cast<size_t>(width_) * 4;
        const size_t part = static_cast<size_t>(frame_.Width) * 4;
        blended_.resize(part * frame_.Height);
        size_t kept = 0;
        for (int r = 0; r < frame_.Height; ++r) {
            const uint8_t* now =
                picture->data[0] + picture->linesize[0] * (frame_.Y + r) + 4 * frame_.X;
            const uint8_t* was = shown_.data() + row * (frame_.Y + r) + 4 * frame_.X;
            uint8_t* out = blended_.data() + part * r;
            for (size_t i = 0; i < part; i += 4) {
                if (now[i + 3] != 0xFF) {
                    return false;
                }
                const bool same = std::memcmp(now + i, was + i, 4) == 0;
                kept += same ? 1 : 0;
                std::memcpy(out + i, same ? Clear : now + i, 4);
            }
        }
        return kept > 0;
    }

    // Encodes the frame's rectangle of BGRA pixels as a still WebP and keeps its image chunks.
    static bool Encode(const WebPConfig& config, const uint8_t* pixels, int stride,
                       TWebpFrame& frame) {
        WebPPicture picture;
        WebPMemoryWriter writer;
        if (!WebPPictureInit(&picture)) {
            return false;
        }
        WebPMemoryWriterInit(&writer);
        picture.width = frame.Width;
        picture.height = frame.Height;
        picture.use_argb = 1;
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
        bool ok = WebPPictureImportBGRA(&picture, pixels, stride) != 0;
        frame.Alpha = ok && WebPPictureHasTransparency(&picture);
        ok = ok && WebPEncode(&config, &picture) != 0 && ImageChunks(writer, frame.Chunks);
        WebPMemoryWriterClear(&writer);
        WebPPictureFree(&picture);
        return ok;
    }

    // The chunks of a still WebP that make up a frame (ALPH, VP8, VP8L), without its header.
    static bool ImageChunks(const WebPMemoryWriter& still, std::vector<uint8_t>& chunks) {
        const uint8_t* data = still.mem;
        const size_t size = still.size;
        if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4)) {
            return false;
        }
        chunks.clear();
        for (size_t at = 12; at < size;) {
            if (size - at < 8 || Le32(data + at + 4) > size - at - 8) {
                return false;
            }
            const size_t length = Le32(data + at + 4);
            const size_t whole = std::min(8 + length + (length & 1), size - at);
            if (std::memcmp(data + at, "ALPH", 4) == 0 || std::memcmp(data + at, "VP8 ", 4) == 0 ||
                std::memcmp(data + at, "VP8L", 4) == 0) {
                chunks.insert(chunks.end(), data + at, data + at + whole);
                if (length & 1 && whole == 8 + length) {
                    chunks.push_back(0);
                }
            }
            at += whole;
        }
        return !chunks.empty();
    }

    // The frame that changes nothing: one transparent pixel blended over the canvas, lossless
    // whatever the compressor, so that it is exactly transparent.
    bool MakeStill() {
        WebPConfig config;
        if (!WebPConfigInit(&config)) {
            return false;
        }
        config.lossless = 1;
        still_ = TWebpFrame{0, 0, 1, 1, true, true, 0, {}};
        return Encode(config, Clear, 4, still_);
    }

    bool WriteHeader() {
        uint8_t header[12 + 18 + 14] = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'E',          'B',
                                        'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,   AnimationFlag};
        PutLe24(header + 24, static_cast<uint32_t>(width_ - 1));
        PutLe24(header + 27, static_cast<uint32_t>(height_ - 1));
        uint8_t* anim = header + 30;
        std::memcpy(anim, "ANIM", 4);
        PutLe32(anim + 4, 6);
        PutLe32(anim + 8, 0xFFFFFFFF); // background: white
        PutLe16(anim + 12, static_cast<uint32_t>(std::clamp(Options().Loop, 0, 65535)));
        return Put(header, sizeof header);
    }

    // Writes the frame waiting, which ends at end (milliseconds); a hold too long for one frame
    // goes on in frames that change nothing.
    bool WriteWaiting(int64_t end) {
        waiting_ = false;
        int64_t left = std::max<int64_t>(end - frame_.Start, 0);
        const TWebpFrame* frame = &frame_;
        do {
            const int64_t duration = std::min(left, MaxDuration);
            if (!WriteFrame(*frame, duration)) {
                return false;
            }
            left -= duration;
            frame = &still_;
        } while (left > 0);
        return true;
    }

    bool WriteFrame(const TWebpFrame& frame, int64_t duration) {
        uint8_t header[24] = {'A', 'N', 'M', 'F'};
        PutLe32(header + 4, static_cast<uint32_t>(16 + frame.Chunks.size()));
        PutLe24(header + 8, static_cast<uint32_t>(frame.X / 2));
        PutLe24(header + 11, static_cast<uint32_t>(frame.Y / 2));
        PutLe24(header + 14, static_cast<uint32_t>(frame.Width - 1));
        PutLe24(header + 17, static_cast<uint32_t>(frame.Height - 1));
        PutLe24(header + 20, static_cast<uint32_t>(duration));
        header[23] = frame.Blend ? 0 : NoBlend;
        alpha_ = alpha_ || frame.Alpha;
        return Put(header, sizeof header) && Put(frame.Chunks.data(), frame.Chunks.size());
    }

    // The RIFF size and the flags, now that they are known.
    bool Patch() {
        uint8_t size[4];
        PutLe32(size, static_cast<uint32_t>(written_ - 8));
        const uint8_t flags = AnimationFlag | (alpha_ ? AlphaFlag : 0);
        return std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file_) == 4 &&
               std::fseek(file_, FlagsAt, SEEK_SET) == 0 && std::fwrite(&flags, 1, 1, file_) == 1;
    }

    // The RIFF size counts in 32 bits: a file past it cannot be written.
    bool Put(const void* data, size_t size) {
        if (file_ == nullptr || size > UINT32_MAX + uint64_t{8} - written_ ||
            std::fwrite(data, 1, size, file_) != size) {
            return false;
        }
        written_ += size;
        return true;
    }

    WebPConfig config_;
    int width_ = 0;
    int height_ = 0;
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;       // bytes in the file
    bool alpha_ = false;         // some frame written has pixels that are not opaque
    std::vector<uint8_t> shown_; // the canvas's pixels as the frames written give them
    TWebpFrame frame_;           // the frame waiting for its end
    bool waiting_ = false;
    TWebpFrame still_;             // the frame that changes nothing
    std::vector<uint8_t> blended_; // a rectangle's pixels, those that did not change clear
};

} // namespace

std::unique_ptr<TMovieWriter> MakeWebpMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options) {
    return std::make_unique<TWebpMovie>(messages, format, compressed, options);
}
