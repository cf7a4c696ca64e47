// The GIF kind. libavfilter's palettegen and paletteuse reduce the frames to 256 colours (one
// palette for the movie, or one per frame), libavcodec's GIF encoder compresses them, and the
// file around them is written here so that every delay is right: frame i lasts from its start
// to the next frame's, each rounded to the hundredth of a second GIF counts in, so the
// rounding never adds up, and the last frame lasts to the movie's end. A movie palette needs
// every frame before the first can be written: the frames wait in a file beside the output.
//
// GIF players show a frame of 0 or 1 hundredth for 10, so no frame is written shorter than 2:
// above 50 frames per second, frames are merged (GifMerge.h), and the build says once how many.
//
// Frames with alpha keep it: each frame is stored whole, its transparent pixels transparent,
// and the canvas is cleared after it (disposal to the background), so that no frame shows
// through the transparent pixels of the next; a hold too long for one delay goes on in copies
// of the frame itself.
//
// Reducing a frame to its palette depends on that frame alone (and on the movie palette), so
// frames are reduced on worker threads, each with a graph of its own, while the encoder, which
// compares each frame with the one before, takes them one by one in order. A frame that fails
// there fails at its own turn: the user is told of it and of each frame given since, as if
// each had been written when given.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Cores.h"
#include "compress/Compressors.h"
#include "compress/EncodedMovie.h"
#include "compress/FilterGraph.h"
#include "compress/FrameWorkers.h"
#include "compress/GifMerge.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

constexpr AVPixelFormat Rgb = AV_PIX_FMT_BGRA; // what palettegen and paletteuse take
constexpr int64_t MaxDelay = 65535;            // hundredths a GIF frame can last
constexpr int64_t LeastDelay = 2;              // hundredths players show as written
constexpr uint8_t Disposal = 0x1C;             // the control extension's disposal bits
constexpr uint8_t ToBackground = 2 << 2;
constexpr uint8_t OpaqueAlpha = 128; // paletteuse's default threshold: below it, transparent
// What a worker holds, from the rise of the peak memory per worker at 640 x 480: with a palette
// per frame, palettegen's histogram and paletteuse's colour cache (16 MiB each, cleared for
// every frame); with the movie palette, the colour cache, which grows with the colours the
// worker meets (60 to 90 MiB a worker on 300 frames of test pictures, with what the allocator
// keeps); and per pixel the frames queued for it and the copies its graph keeps. By default the
// workers stay within the budget of the frames' size (FrameWorkersBudget).
constexpr int64_t FramePaletteWorkerBytes = int64_t{40} << 20;
constexpr int64_t MoviePaletteWorkerBytes = int64_t{80} << 20;
constexpr int64_t WorkerPixelBytes = 24;
// With a palette per frame the build on one thread peaks near 92 MiB at 640 x 480, a third of
// it the one graph's tables: a build on workers stays within one and a half times that peak
// with one graph more, two workers, and its frames read on one (a frame reads in a fraction of
// the time its palette takes).
constexpr int FramePaletteWorkers = 2;

class TGifMovie : public TEncodedMovie {
public:
    TGifMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
              const TMovieOptions& options)
        : TEncodedMovie(messages, format, compressed, options), filtered_(av_frame_alloc()),
          spilled_(av_frame_alloc()) {}

    ~TGifMovie() override {
        (void)Close(0);
        workers_.reset();
        CloseFiles();
        av_frame_free(&palette_);
        av_frame_free(&spilled_);
        av_frame_free(&filtered_);
    }

    TFrameWrite Write(const TMovieFrame& frame) override {
        calls_.push_back({frame.FileName, false});
        writing_ = true;
        const TFrameWrite written = TEncodedMovie::Write(frame);
        writing_ = false;
        calls_.back().told = written != TFrameWrite::Written;
        ForgetCalls();
        return written;
    }

protected:
    bool OpenOutput(const TCompressor& compressor, std::string& reason) override {
        perFrame_ = compressor.Code() == "GIFF";
        file_ = Output().Open();
        if (file_ == nullptr) {
            return false;
        }
        const TFilterInput in{Width(), Height(), Rgb, {1, Stream().FPS}};
        int r = 0;
        if (perFrame_) {
            StartWorkers([in](TFilterGraph& graph) {
                return graph.Open("[in0]split[a][b];[a]palettegen=stats_mode=single[p];"
                                  "[b][p]paletteuse=new=1[out]",
                                  {in});
            });
        } else {
            // The movie's colours are counted on a thread of their own (one: they add up in
            // one graph) while the frames are kept for the second pass.
            r = graph_.Open("[in0]palettegen[out]", {in});
            spill_ = std::tmpfile();
            workers_ = std::make_unique<TFrameWorkers>(Options().Jobs == 1 ? 0 : 1, [this] {
                return [this](AVFrame* frame, std::vector<AVFrame*>&) {
                    return graph_.Send(0, frame);
                };
            });
        }
        merge_ = std::make_unique<TGifMerge>(
            Stream().FPS, [this](AVFrame* frame, int64_t call) { return Show(frame, call); });
        if (r < 0 || (!perFrame_ && spill_ == nullptr) || filtered_ == nullptr ||
            spilled_ == nullptr || !merge_->Usable()) {
            reason = "no palette can be made";
            return false;
        }
        return true;
    }

    AVPixelFormat PictureFormat() const override { return Rgb; }

    int MostReaders() const override { return 1; }

    bool Take(AVFrame* picture, int64_t position) override {
        return merge_->Take(picture, position, CallNow());
    }

    bool Finish(int64_t end, bool ok) override {
        ok = ok && merge_ && merge_->Finish(end);
        if (merge_) {
            merge_->Drop();
        }
        if (merge_ && merge_->Merged() > 0) {
            ShowNote(std::to_string(merge_->Merged()) + " of " + std::to_string(merge_->Taken()) +
                     " frames were merged into the frames after them: GIF players show a frame "
                     "of less than 2 hundredths of a second for 10 hundredths.");
        }
        ok = ok && (perFrame_ || SecondPass()) && EncodeQueued();
        workers_.reset(); // after a failure, the frames still queued are dropped
        ok = ok && Codec().Encoder().Send(nullptr) >= 0 && DrainEncoder() && FlushEncoder(end);
        ok = ok && headerWritten_ && Put("\x3b", 1); // the trailer
        return CloseFiles() && ok;
    }

private:
    // A frame to be shown from its pts on, given in that Write call: reduced on the
    // workers (the movie palette's colours counted first, and the frame kept for the second
    // pass).
    bool Show(AVFrame* picture, int64_t call) {
        if (Stream().Alpha && !ClearTransparent(picture)) {
            return false;
        }
        if (!Reduce(picture, call)) {
            return false;
        }
        if (perFrame_) {
            return true;
        }
        const int64_t position = picture->pts;
        const size_t row = static_cast<size_t>(picture->width) * 4;
        bool ok = std::fwrite(&position, sizeof position, 1, spill_) == 1;
        for (int y = 0; ok && y < picture->height; ++y) {
            ok = std::fwrite(picture->data[0] + y * picture->linesize[0], 1, row, spill_) == row;
        }
        return ok;
    }

    // Pixels a GIF shows as transparent get no colour, so that the palette spends no entry on
    // colours never shown; the others are opaque, as shown.
    static bool ClearTransparent(AVFrame* picture) {
        if (av_frame_make_writable(picture) < 0) {
            return false;
        }
        for (int y = 0; y < picture->height; ++y) {
            uint8_t* p = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
            for (uint8_t* end = p + 4 * static_cast<size_t>(picture->width); p != end; p += 4) {
                if (p[3] < OpaqueAlpha) {
                    std::fill(p, p + 4, uint8_t{0});
                } else {
                    p[3] = 0xFF;
                }
            }
        }
        return true;
    }

    int Width() const { return Codec().Encoder().Width(); }
    int Height() const { return Codec().Encoder().Height(); }

    bool CloseFiles() {
        if (spill_ != nullptr) {
            std::fclose(spill_);
            spill_ = nullptr;
        }
        return CloseWritten(file_);
    }

    // The movie palette from every frame, then every frame again through it, on the workers.
    bool SecondPass() {
        if (!EncodeQueued()) {
            return false;
        }
        workers_.reset(); // the graph is this thread's again
        if (graph_.Send(0, nullptr) < 0 || graph_.Receive(filtered_) < 0) {
            return false;
        }
        palette_ = av_frame_clone(filtered_);
        av_frame_unref(filtered_);
        graph_.Close(); // palettegen's histogram is not needed in the second pass
        if (palette_ == nullptr) {
            return false;
        }
        const TFilterInput in{Width(), Height(), Rgb, {1, Stream().FPS}};
        const TFilterInput pal{palette_->width,
                               palette_->height,
                               static_cast<AVPixelFormat>(palette_->format),
                               {1, Stream().FPS}};
        AVFrame* palette = palette_; // each worker's graph takes a reference of its own
        StartWorkers([in, pal, palette](TFilterGraph& graph) {
            int r = graph.Open("[in0][in1]paletteuse[out]", {in, pal});
            r = r < 0 ? r : graph.Send(1, palette);
            return r < 0 ? r : graph.Send(1, nullptr);
        });
        std::rewind(spill_);
        const size_t row = static_cast<size_t>(Width()) * 4;
        int64_t position = 0;
        bool ok = true;
        while (ok && std::fread(&position, sizeof position, 1, spill_) == 1) {
            // A new buffer while the one before is held (by a worker or a filter), else the same.
            if (!av_frame_is_writable(spilled_)) { // also when it has no buffer yet
                av_frame_unref(spilled_);
                spilled_->format = Rgb;
                spilled_->width = Width();
                spilled_->height = Height();
                ok = av_frame_get_buffer(spilled_, 0) >= 0;
            }
            for (int y = 0; ok && y < Height(); ++y) {
                ok = std::fread(spilled_->data[0] + y * spilled_->linesize[0], 1, row, spill_) ==
                     row;
            }
            spilled_->pts = position;
            ok = ok && Reduce(spilled_, CallNow());
        }
        av_frame_unref(spilled_);
        return ok;
    }

    // Workers for the frames (none with Jobs 1: the frames are reduced as they are given),
    // each with a graph that open builds.
    void StartWorkers(const TFrameFilter::TOpen& open) {
        const int jobs = Options().Jobs;
        int threads = jobs;
        if (jobs <= 0) {
            const int64_t perWorker =
                (perFrame_ ? FramePaletteWorkerBytes : MoviePaletteWorkerBytes) +
                WorkerPixelBytes * int64_t{Width()} * Height();
            const int64_t budget =
                FrameWorkersBudget(int64_t{Width()} * Height(), PhysicalMemory());
            threads = WorkersWithin(budget, perWorker, UsableCores());
            threads = perFrame_ ? std::min(threads, FramePaletteWorkers) : threads;
        }
        workers_ = std::make_unique<TFrameWorkers>(
            jobs == 1 ? 0 : threads, [open] { return TFrameWorkers::TWork(TFrameFilter(open)); });
    }

    // Gives a frame (given in that call) to the workers, first encoding the oldest while as many
    // as may be are queued, then whatever is ready (the movie palette's first pass gives nothing
    // to encode).
    bool Reduce(AVFrame* picture, int64_t call) {
        while (workers_->Queued() >= workers_->MostQueued()) {
            if (EncodeOldest(true) < 0) {
                return false;
            }
        }
        if (workers_->Send(picture) < 0) {
            return false;
        }
        jobCalls_.push_back(call);
        int r = 1;
        while (r > 0) {
            r = EncodeOldest(false);
        }
        return r == 0;
    }

    // Encodes every frame still queued.
    bool EncodeQueued() {
        int r = 1;
        while (workers_ && r > 0) {
            r = EncodeOldest(true);
        }
        return r >= 0;
    }

    // Encodes the pictures of the oldest frame queued, waiting for them if wait: 1 when it did,
    // 0 when there was none (ready), -1 when that frame failed.
    int EncodeOldest(bool wait) {
        std::vector<AVFrame*> pictures;
        const int r = workers_->Receive(pictures, wait);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return 0;
        }
        const int64_t call = jobCalls_.front();
        jobCalls_.pop_front();
        bool ok = r >= 0;
        for (AVFrame*& picture : pictures) {
            ok = ok && KeepPaletteApart(picture) && Codec().Encoder().Send(picture) >= 0 &&
                 DrainEncoder();
            av_frame_free(&picture);
        }
        if (!ok) {
            FailedSince(call);
            return -1;
        }
        return 1;
    }

    // The encoder takes a frame whose palette is the first frame's for one drawn in the palette
    // of the frame before, and stores only where its colour indexes differ from that frame's:
    // right only when that frame had the first palette too. Otherwise an entry no pixel uses is
    // changed, so that the frame brings its own palette.
    bool KeepPaletteApart(AVFrame* picture) {
        if (picture->format != AV_PIX_FMT_PAL8 || picture->data[1] == nullptr) {
            return true;
        }
        const auto* palette = reinterpret_cast<const uint32_t*>(picture->data[1]);
        if (firstPalette_.empty()) {
            firstPalette_.assign(palette, palette + AVPALETTE_COUNT);
            firstBefore_ = true;
            return true;
        }
        const bool first = std::equal(firstPalette_.begin(), firstPalette_.end(), palette);
        if (!first || firstBefore_) {
            firstBefore_ = first;
            return true;
        }
        bool used[AVPALETTE_COUNT] = {};
        for (int y = 0; y < picture->height; ++y) {
            const uint8_t* row =
                picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
            for (int x = 0; x < picture->width; ++x) {
                used[row[x]] = true;
            }
        }
        int unused = AVPALETTE_COUNT - 1;
        while (unused >= 0 && used[unused]) {
            --unused;
        }
        if (unused < 0) {
            return true; // every entry in use: nothing can be done
        }
        if (av_frame_make_writable(picture) < 0) {
            return false;
        }
        reinterpret_cast<uint32_t*>(picture->data[1])[unused] ^= 1;
        firstBefore_ = false;
        return true;
    }

    // The frame given in that call failed: the frames given since were taken as written, and
    // are now told of as failed too, as they would have been had it failed at once (the one
    // being given tells of itself).
    void FailedSince(int64_t call) {
        failed_ = true;
        if (TReplacement::NoRoom(WriteFault())) {
            return; // the disk is full: the build ends with that one message
        }
        const int64_t now = CallNow();
        for (int64_t c = std::max(call, firstCall_); c < now; ++c) {
            TCall& given = calls_[static_cast<size_t>(c - firstCall_)];
            if (!given.told) {
                given.told = true;
                (void)Failed(given.name);
            }
        }
    }

    // The Write call under way, or, once none is, the next one: Close's turn.
    int64_t CallNow() const {
        return firstCall_ + static_cast<int64_t>(calls_.size()) - (writing_ ? 1 : 0);
    }

    // The calls before the oldest frame still queued or held can no longer be told of.
    void ForgetCalls() {
        int64_t keep = jobCalls_.empty() ? CallNow() : jobCalls_.front();
        keep = merge_ ? merge_->OldestCall(keep) : keep;
        while (firstCall_ < keep && !calls_.empty()) {
            calls_.pop_front();
            ++firstCall_;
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
        if (Stream().Alpha) {
            control[3] = static_cast<uint8_t>((control[3] & ~Disposal) | ToBackground);
        }
        delay = std::max(delay, LeastDelay); // a movie shorter than that
        const int64_t first = Piece(delay);
        PutLe16(control + 4, static_cast<uint32_t>(first));
        ok = ok && Put(control, 8) && Put(data, size);
        // A longer hold goes on in frames of one transparent pixel, which change nothing; with
        // alpha, in copies of the frame, as the canvas is cleared after each.
        for (delay -= first; ok && delay > 0; delay -= Piece(delay)) {
            const int64_t d = Piece(delay);
            if (Stream().Alpha) {
                PutLe16(control + 4, static_cast<uint32_t>(d));
                ok = Put(control, 8) && Put(data, size);
                continue;
            }
            uint8_t filler[] = {0x21, 0xF9, 0x04, 0x05, 0, 0, 0,    0,    0x2C, 0,    0,   0,
                                0,    1,    0,    1,    0, 0, 0x02, 0x02, 0x44, 0x01, 0x00};
            PutLe16(filler + 4, static_cast<uint32_t>(d));
            ok = Put(filler, sizeof filler);
        }
        return ok;
    }

    // The first delay of a hold of delay hundredths: at most MaxDelay, and leaving none under
    // LeastDelay.
    static int64_t Piece(int64_t delay) {
        const int64_t d = std::min(delay, MaxDelay);
        return delay - d > 0 && delay - d < LeastDelay ? delay - LeastDelay : d;
    }

    // The application extension that makes players loop: 0 forever, else the plays after the
    // first. An animation played once has none.
    bool WriteLoop() {
        if (Options().Loop == 1) {
            return true;
        }
        const int repeats = Options().Loop == 0 ? 0 : Options().Loop - 1;
        uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S', 'C', 'A', 'P',
                          'E',  '2',  '.',  '0', 0x03, 0x01, 0,   0,   0x00};
        PutLe16(loop + 16, static_cast<uint32_t>(repeats));
        return Put(loop, sizeof loop);
    }

    bool Put(const void* data, size_t size) {
        return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
    }

    // A Write call, kept while a frame given then is queued on the workers.
    struct TCall {
        std::string name;
        bool told = false; // the user was told that the frame failed
    };

    std::FILE* file_ = nullptr;
    std::FILE* spill_ = nullptr; // a movie palette's frames, until it is known
    TFilterGraph graph_;         // the movie palette
    AVFrame* filtered_;
    AVFrame* spilled_;
    AVFrame* palette_ = nullptr;         // the movie palette, once known
    std::unique_ptr<TGifMerge> merge_;   // the frames shown, once the output is open
    std::vector<uint32_t> firstPalette_; // the palette of the first frame encoded
    bool firstBefore_ = false;           // the frame encoded before had it
    std::unique_ptr<TFrameWorkers> workers_;
    std::deque<int64_t> jobCalls_; // the call each queued frame was given in, oldest first
    std::deque<TCall> calls_;      // from call firstCall_ on
    int64_t firstCall_ = 0;
    bool writing_ = false; // in a Write call
    bool perFrame_ = false;
    bool headerWritten_ = false;
};

} // namespace

std::unique_ptr<TMovieWriter> MakeGifMovie(TMessageSink& messages, const TMovieFormat& format,
                                           bool compressed, const TMovieOptions& options) {
    return std::make_unique<TGifMovie>(messages, format, compressed, options);
}
