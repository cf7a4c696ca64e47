// The GIF kind. libavfilter's palettegen and paletteuse reduce the frames to 256 colours (one
// palette for the movie, or one per frame), libavcodec's GIF encoder compresses them, and the
// file around them is written here so that every delay is right: frame i lasts from its start
// to the next frame's, each rounded to the hundredth of a second GIF counts in, so the
// rounding never adds up, and the last frame lasts to the movie's end. A movie palette needs
// every frame before the first can be written: the frames wait in a file beside the output.
#include <cstdio>
#include <memory>

#include "compress/Compressors.h"
#include "compress/EncodedMovie.h"
#include "compress/FilterGraph.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

constexpr AVPixelFormat Rgb = AV_PIX_FMT_BGRA; // what palettegen and paletteuse take
constexpr int64_t MaxDelay = 65535;            // hundredths a GIF frame can last

class TGifMovie : public TEncodedMovie {
public:
    TGifMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
              const TMovieOptions& options)
        : TEncodedMovie(messages, format, compressed, options), filtered_(av_frame_alloc()),
          spilled_(av_frame_alloc()) {}

    ~TGifMovie() override {
        (void)Close(0);
        CloseFiles();
        av_frame_free(&spilled_);
        av_frame_free(&filtered_);
    }

protected:
    bool OpenOutput(const TCompressor& compressor, std::string& reason) override {
        perFrame_ = compressor.Code() == "GIFF";
        file_ = Output().Open();
        if (file_ == nullptr) {
            return false;
        }
        const TFilterInput in{Width(), Height(), Rgb, {1, Stream().FPS}};
        const int r =
            perFrame_
                ? graph_.Open("[in0]split[a][b];[a]palettegen=stats_mode=single[p];"
                              "[b][p]paletteuse=new=1[out]",
                              {in})
                : graph_.Open("[in0]palettegen[out]", {in});
        spill_ = perFrame_ ? nullptr : std::tmpfile();
        if (r < 0 || (!perFrame_ && spill_ == nullptr) || filtered_ == nullptr ||
            spilled_ == nullptr) {
            reason = "no palette can be made";
            return false;
        }
        return true;
    }

    AVPixelFormat PictureFormat() const override { return Rgb; }

    bool Take(AVFrame* picture, int64_t position) override {
        if (graph_.Send(0, picture) < 0) {
            return false;
        }
        if (perFrame_) {
            return Filter();
        }
        // Kept for the second pass, once the palette is known.
        const size_t row = static_cast<size_t>(picture->width) * 4;
        bool ok = std::fwrite(&position, sizeof position, 1, spill_) == 1;
        for (int y = 0; ok && y < picture->height; ++y) {
            ok = std::fwrite(picture->data[0] + y * picture->linesize[0], 1, row, spill_) == row;
        }
        return ok;
    }

    bool Finish(int64_t end, bool ok) override {
        ok = ok && (perFrame_ ? graph_.Send(0, nullptr) >= 0 && Filter() : SecondPass());
        ok = ok && Codec().Encoder().Send(nullptr) >= 0 && DrainEncoder() && FlushEncoder(end);
        ok = ok && headerWritten_ && Put("\x3b", 1); // the trailer
        return CloseFiles() && ok;
    }

private:
    int Width() const { return Codec().Encoder().Width(); }
    int Height() const { return Codec().Encoder().Height(); }

    bool CloseFiles() {
        if (spill_ != nullptr) {
            std::fclose(spill_);
            spill_ = nullptr;
        }
        return CloseWritten(file_);
    }

    // The movie palette from every frame, then every frame again through it.
    bool SecondPass() {
        if (graph_.Send(0, nullptr) < 0 || graph_.Receive(filtered_) < 0) {
            return false;
        }
        AVFrame* palette = av_frame_clone(filtered_);
        av_frame_unref(filtered_);
        const TFilterInput in{Width(), Height(), Rgb, {1, Stream().FPS}};
        const TFilterInput pal{palette ? palette->width : 16, palette ? palette->height : 16,
                               palette ? static_cast<AVPixelFormat>(palette->format) : Rgb,
                               {1, Stream().FPS}};
        bool ok = palette != nullptr && graph_.Open("[in0][in1]paletteuse[out]", {in, pal}) >= 0 &&
                  graph_.Send(1, palette) >= 0 && graph_.Send(1, nullptr) >= 0;
        av_frame_free(&palette);
        std::rewind(spill_);
        spilled_->format = Rgb;
        spilled_->width = Width();
        spilled_->height = Height();
        ok = ok && av_frame_get_buffer(spilled_, 0) >= 0;
        const size_t row = static_cast<size_t>(Width()) * 4;
        int64_t position = 0;
        while (ok && std::fread(&position, sizeof position, 1, spill_) == 1) {
            for (int y = 0; ok && y < Height(); ++y) {
                ok = std::fread(spilled_->data[0] + y * spilled_->linesize[0], 1, row, spill_) ==
                     row;
            }
            spilled_->pts = position;
            ok = ok && graph_.Send(0, spilled_) >= 0 && Filter();
        }
        av_frame_unref(spilled_);
        return ok && graph_.Send(0, nullptr) >= 0 && Filter();
    }

    // Encodes what the graph has ready.
    bool Filter() {
        for (;;) {
            const int r = graph_.Receive(filtered_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                return true;
            }
            if (r < 0) {
                return false;
            }
            const int sent = Codec().Encoder().Send(filtered_);
            av_frame_unref(filtered_);
            if (sent < 0 || !DrainEncoder()) {
                return false;
            }
        }
    }

    // Writes a frame, which lasts until position end.
    bool WriteEncoded(AVPacket* packet, int64_t end) override {
        const uint8_t* data = packet->data;
        size_t size = static_cast<size_t>(packet->size);
        int64_t delay = TimeIn(end, 100) - TimeIn(packet->pts, 100);
        bool ok = true;
        if (!headerWritten_) {
            // The encoder starts the first frame with the file's header and global palette;
            // the loop count goes right after them.
            if (size < 13 || std::string(reinterpret_cast<const char*>(data), 3) != "GIF") {
                return false;
            }
            const size_t header = 13 + ((data[10] & 0x80) ? 3u << ((data[10] & 7) + 1) : 0u);
            if (size < header) {
                return false;
            }
            ok = Put(data, header) && WriteLoop();
            data += header;
            size -= header;
            headerWritten_ = true;
        }
        // Each frame begins with its graphic control extension, whose delay is ours to set.
        uint8_t control[8] = {0x21, 0xF9, 0x04, 0x04, 0, 0, 0, 0};
        if (size >= 8 && data[0] == 0x21 && data[1] == 0xF9 && data[2] == 0x04) {
            std::copy(data, data + 8, control);
            data += 8;
            size -= 8;
        }
        const int64_t first = std::min(delay, MaxDelay);
        control[4] = static_cast<uint8_t>(first & 0xFF);
        control[5] = static_cast<uint8_t>(first >> 8);
        ok = ok && Put(control, 8) && Put(data, size);
        // A longer hold goes on in frames of one transparent pixel, which change nothing.
        for (delay -= first; ok && delay > 0; delay -= std::min(delay, MaxDelay)) {
            const int64_t d = std::min(delay, MaxDelay);
            const uint8_t filler[] = {0x21, 0xF9, 0x04, 0x05, static_cast<uint8_t>(d & 0xFF),
                                      static_cast<uint8_t>(d >> 8), 0, 0,
                                      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                      0x02, 0x02, 0x44, 0x01, 0x00};
            ok = Put(filler, sizeof filler);
        }
        return ok;
    }

    // The application extension that makes players loop: 0 forever, else the plays after the
    // first. An animation played once has none.
    bool WriteLoop() {
        if (Options().Loop == 1) {
            return true;
        }
        const int repeats = Options().Loop == 0 ? 0 : Options().Loop - 1;
        const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2',
                                '.',  '0',  0x03, 0x01, static_cast<uint8_t>(repeats & 0xFF),
                                static_cast<uint8_t>(repeats >> 8), 0x00};
        return Put(loop, sizeof loop);
    }

    bool Put(const void* data, size_t size) {
        return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
    }

    std::FILE* file_ = nullptr;
    std::FILE* spill_ = nullptr; // a movie palette's frames, until it is known
    TFilterGraph graph_;
    AVFrame* filtered_;
    AVFrame* spilled_;
    bool perFrame_ = false;
    bool headerWritten_ = false;
};

} // namespace

std::unique_ptr<TMovieWriter> MakeGifMovie(TMessageSink& messages, const TMovieFormat& format,
                                           bool compressed, const TMovieOptions& options) {
    return std::make_unique<TGifMovie>(messages, format, compressed, options);
}
