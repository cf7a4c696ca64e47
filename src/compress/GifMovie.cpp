// The GIF kind. libavfilter's palettegen and paletteuse reduce the frames to 256 colours (one
// palette for the movie, or one per frame), libavcodec's GIF encoder compresses them, and the
// file around them is written here so that every delay is right: frame i lasts from its start
// to the next frame's, each rounded to the hundredth of a second GIF counts in, so the
// rounding never adds up, and the last frame lasts to the movie's end. A movie palette needs
// every frame before the first can be written: the frames wait in a file beside the output.
#include <cstdio>
#include <memory>
#include <vector>

#include "common/Replacement.h"
#include "compress/Compressors.h"
#include "compress/FilterGraph.h"
#include "compress/FramePicture.h"
#include "compress/MovieCodec.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

constexpr AVPixelFormat Rgb = AV_PIX_FMT_BGRA; // what palettegen and paletteuse take
constexpr int64_t MaxDelay = 65535;            // hundredths a GIF frame can last

class TGifMovie : public TMovieWriter {
public:
    TGifMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
              const TMovieOptions& options)
        : TMovieWriter(messages), codec_(format, compressed), options_(options),
          picture_(av_frame_alloc()), filtered_(av_frame_alloc()), packet_(av_packet_alloc()),
          pending_(av_packet_alloc()) {}

    ~TGifMovie() override {
        (void)Close(0);
        av_packet_free(&pending_);
        av_packet_free(&packet_);
        av_frame_free(&filtered_);
        av_frame_free(&picture_);
    }

    void Open(const std::string& path) override {
        path_ = path;
        output_ = std::make_unique<TReplacement>(path);
    }

    void CreateStream(const TMovieStream& stream) override {
        stream_ = stream;
        codec_.CreateStream(stream);
    }

    void ChooseCompression(void* owner) override { codec_.Choose(owner, Messages()); }

    void SetFormat(const uint8_t* format, size_t bytes) override {
        if (frames_.SetFormat(format, bytes) != TDibStatus::Ok) {
            ShowMessage("Cannot write " + path_ +
                        ": the first frame's format is not one that can be encoded");
            return;
        }
        const TCompressor* compressor = codec_.Open(frames_.Width(), frames_.Height(), Messages());
        if (compressor == nullptr) {
            return;
        }
        perFrame_ = compressor->Code() == "GIFF";
        file_ = output_ && output_->Usable() ? output_->Open() : nullptr;
        if (file_ == nullptr) {
            ShowMessage("Cannot write " + path_ + ": it cannot be created");
            return;
        }
        const TFilterInput in{Width(), Height(), Rgb, {1, stream_.FPS}};
        const int r =
            perFrame_
                ? graph_.Open("[in0]split[a][b];[a]palettegen=stats_mode=single[p];"
                              "[b][p]paletteuse=new=1[out]",
                              {in})
                : graph_.Open("[in0]palettegen[out]", {in});
        spill_ = perFrame_ ? nullptr : std::tmpfile();
        if (r < 0 || (!perFrame_ && spill_ == nullptr)) {
            ShowMessage("Cannot write " + path_ + ": no palette can be made");
            return;
        }
        ready_ = true;
    }

    bool WriteFrame(int64_t position, const uint8_t* bits, size_t bytes,
                    const std::string& fileName) override {
        if (!ready_ || failed_ || position <= lastPosition_ || position < 0) {
            return Failed(fileName);
        }
        if (bytes == 0) {
            return true; // an empty sample: the image before it stays for longer
        }
        if (options_.ConstantRate && !Repeat(position)) {
            return Failed(fileName);
        }
        lastPosition_ = position;
        if (frames_.Make(bits, bytes, Rgb, Width(), Height(), picture_) != TDibStatus::Ok) {
            return Failed(fileName);
        }
        picture_->pts = position;
        bool ok = graph_.Send(0, picture_) >= 0;
        if (perFrame_) {
            ok = ok && Filter();
        } else {
            ok = ok && Spill(position, bits, bytes);
            if (options_.ConstantRate) {
                held_.assign(bits, bits + bytes); // for the copies
            }
        }
        if (!options_.ConstantRate) {
            av_frame_unref(picture_);
        }
        if (!ok) {
            failed_ = true;
            return Failed(fileName);
        }
        return true;
    }

    std::string Close(int64_t end) override {
        if (closed_) {
            return {};
        }
        closed_ = true;
        bool ok = ready_ && !failed_;
        if (ok && options_.ConstantRate && lastPosition_ >= 0) {
            ok = Repeat(std::max(end, lastPosition_ + 1));
        }
        ok = ok && (perFrame_ ? graph_.Send(0, nullptr) >= 0 && Filter() : SecondPass());
        ok = ok && codec_.Encoder().Send(nullptr) >= 0 && Drain();
        if (ok && pending_->data != nullptr) {
            ok = WritePacket(std::max(end, pending_->pts + 1));
        }
        ok = ok && headerWritten_ && Put("\x3b", 1); // the trailer
        if (spill_ != nullptr) {
            std::fclose(spill_);
            spill_ = nullptr;
        }
        if (file_ != nullptr) {
            ok = std::fflush(file_) == 0 && ok;
            ok = std::fclose(file_) == 0 && ok;
            file_ = nullptr;
        }
        if (output_ && ok && output_->Commit()) {
            return {};
        }
        if (output_) {
            output_->Discard(); // the earlier file of that name stays
        }
        return "Unable to Write Image File " + path_;
    }

    bool ReadsPixels() const override { return true; }

private:
    int Width() const { return codec_.Encoder().Width(); }
    int Height() const { return codec_.Encoder().Height(); }

    bool Failed(const std::string& fileName) {
        ShowMessage("Unable to Write Image File " + fileName);
        return false;
    }

    // A constant rate: the frame held is given again for every period up to position.
    bool Repeat(int64_t position) {
        if (picture_->buf[0] == nullptr) {
            return true;
        }
        for (int64_t p = lastPosition_ + 1; p < position; ++p) {
            picture_->pts = p;
            lastPosition_ = p;
            if (graph_.Send(0, picture_) < 0 ||
                (perFrame_ ? !Filter() : !Spill(p, held_.data(), held_.size()))) {
                return false;
            }
        }
        return true;
    }

    // Keeps a frame for the second pass, once the palette is known.
    bool Spill(int64_t position, const uint8_t* bits, size_t bytes) {
        const uint64_t size = bytes;
        return std::fwrite(&position, sizeof position, 1, spill_) == 1 &&
               std::fwrite(&size, sizeof size, 1, spill_) == 1 &&
               std::fwrite(bits, 1, bytes, spill_) == bytes;
    }

    // The movie palette from every frame, then every frame again through it.
    bool SecondPass() {
        if (graph_.Send(0, nullptr) < 0 || graph_.Receive(filtered_) < 0) {
            return false;
        }
        AVFrame* palette = av_frame_clone(filtered_);
        av_frame_unref(filtered_);
        const TFilterInput in{Width(), Height(), Rgb, {1, stream_.FPS}};
        const TFilterInput pal{palette ? palette->width : 16, palette ? palette->height : 16,
                               palette ? static_cast<AVPixelFormat>(palette->format) : Rgb,
                               {1, stream_.FPS}};
        bool ok = palette != nullptr && graph_.Open("[in0][in1]paletteuse[out]", {in, pal}) >= 0 &&
                  graph_.Send(1, palette) >= 0 && graph_.Send(1, nullptr) >= 0;
        av_frame_free(&palette);
        std::rewind(spill_);
        int64_t position = 0;
        uint64_t size = 0;
        std::vector<uint8_t> bits;
        while (ok && std::fread(&position, sizeof position, 1, spill_) == 1) {
            ok = std::fread(&size, sizeof size, 1, spill_) == 1 && size <= (uint64_t{1} << 32);
            bits.resize(ok ? size : 0);
            ok = ok && std::fread(bits.data(), 1, bits.size(), spill_) == bits.size() &&
                 frames_.Make(bits.data(), bits.size(), Rgb, Width(), Height(), picture_) ==
                     TDibStatus::Ok;
            picture_->pts = position;
            ok = ok && graph_.Send(0, picture_) >= 0 && Filter();
            av_frame_unref(picture_);
        }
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
            const int sent = codec_.Encoder().Send(filtered_);
            av_frame_unref(filtered_);
            if (sent < 0 || !Drain()) {
                return false;
            }
        }
    }

    // Writes every packet but the newest, whose delay the next one tells.
    bool Drain() {
        for (;;) {
            const int r = codec_.Encoder().Receive(packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                return true;
            }
            if (r < 0) {
                return false;
            }
            if (pending_->data != nullptr && !WritePacket(packet_->pts)) {
                av_packet_unref(packet_);
                return false;
            }
            av_packet_move_ref(pending_, packet_);
        }
    }

    // Hundredths of a second from the start to position, rounded to nearest.
    int64_t Hundredths(int64_t position) const {
        return (position * 200 + stream_.FPS) / (2 * int64_t{stream_.FPS});
    }

    // Writes the pending frame, which lasts until position.
    bool WritePacket(int64_t end) {
        const uint8_t* data = pending_->data;
        size_t size = static_cast<size_t>(pending_->size);
        int64_t delay = Hundredths(end) - Hundredths(pending_->pts);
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
        av_packet_unref(pending_);
        return ok;
    }

    // The application extension that makes players loop: 0 forever, else the plays after the
    // first. An animation played once has none.
    bool WriteLoop() {
        if (options_.Loop == 1) {
            return true;
        }
        const int repeats = options_.Loop == 0 ? 0 : options_.Loop - 1;
        const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2',
                                '.',  '0',  0x03, 0x01, static_cast<uint8_t>(repeats & 0xFF),
                                static_cast<uint8_t>(repeats >> 8), 0x00};
        return Put(loop, sizeof loop);
    }

    bool Put(const void* data, size_t size) {
        return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
    }

    TMovieCodec codec_;
    TMovieOptions options_;
    TMovieStream stream_;
    std::string path_;
    std::unique_ptr<TReplacement> output_;
    std::FILE* file_ = nullptr;
    std::FILE* spill_ = nullptr;
    std::vector<uint8_t> held_; // a movie palette's frame for constant-rate copies
    TFramePicture frames_;
    TFilterGraph graph_;
    AVFrame* picture_;
    AVFrame* filtered_;
    AVPacket* packet_;
    AVPacket* pending_;
    int64_t lastPosition_ = -1;
    bool perFrame_ = false;
    bool ready_ = false;
    bool failed_ = false;
    bool headerWritten_ = false;
    bool closed_ = false;
};

} // namespace

std::unique_ptr<TMovieWriter> MakeGifMovie(TMessageSink& messages, const TMovieFormat& format,
                                           bool compressed, const TMovieOptions& options) {
    return std::make_unique<TGifMovie>(messages, format, compressed, options);
}
