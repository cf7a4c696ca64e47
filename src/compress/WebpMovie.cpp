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
//
// Each frame depends only on its picture and the one before (the canvas as the frames before
// leave it, since each frame's rectangle holds every pixel that changed), so workers compare
// and encode them, each as a still of its own, and the file is written from their results in
// order: the same bytes on any number of threads. A frame that fails there fails at its own
// turn: the user is told of it and of each frame given since, as if each had been written when
// given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Cores.h"
#include "compress/Compressors.h"
#include "compress/EncodedMovie.h"
#include "compress/MovieFormats.h"
#include "compress/OrderedWorkers.h"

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
// What a worker adds to the build's peak, measured with one more worker at a time (libwebp's
// lossless encoder, its picture, the frame it came from and the frame read for it): about 90
// MiB at 1920 x 1080 and 240 MiB at 4032 x 3024. The encoders are the build's work: a reader
// of frames for every four of them keeps them busy (a frame decodes several times faster than
// it encodes).
constexpr int64_t WorkerBytes = int64_t{64} << 20;
constexpr int64_t WorkerPixelBytes = 16;
constexpr int EncodersPerReader = 4;

// A frame waiting for its end: where it lies on the canvas and its image chunks.
struct TWebpFrame {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Blend = false;
    bool Alpha = false; // some pixel is not opaque
    int64_t Start = 0;  // milliseconds
    std::vector<uint8_t> Chunks;
};

struct TFrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using TFrameRef = std::unique_ptr<AVFrame, TFrameFree>;

// What every worker knows of the movie.
struct TWebpContext {
    WebPConfig Config;
    int Width = 0;
    int Height = 0;
    bool ConstantRate = false;
    TWebpFrame Still; // the frame that changes nothing
};

// A picture for a worker to compare with the one before and encode, and what came of it.
struct TWebpJob {
    TFrameRef Now;
    TFrameRef Was;     // the picture before (none for the first): the canvas as shown
    TWebpFrame Frame;  // its Start set when sent
    bool Same = false; // nothing changed: the frame before lasts longer
    bool Ok = true;
    std::string Name; // the frame's file and its call, for the user should it fail
    int64_t Call = 0;
};

// The rectangle where now differs from was, its corner moved up and left to even coordinates;
// all of it without was, empty (w 0) when nothing changed.
void Changed(const AVFrame* now, const AVFrame* was, int& x, int& y, int& w, int& h) {
    const int width = now->width;
    const int height = now->height;
    x = y = w = h = 0;
    if (was == nullptr) {
        w = width;
        h = height;
        return;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    int left = width, right = -1, top = -1, bottom = -1;
    for (int r = 0; r < height; ++r) {
        const uint8_t* n = now->data[0] + now->linesize[0] * r;
        const uint8_t* o = was->data[0] + was->linesize[0] * r;
        if (std::memcmp(n, o, row) == 0) {
            continue;
        }
        top = top < 0 ? r : top;
        bottom = r;
        int a = 0;
        while (a < left && std::memcmp(n + 4 * a, o + 4 * a, 4) == 0) {
            ++a;
        }
        int b = width - 1;
        while (b > right && std::memcmp(n + 4 * b, o + 4 * b, 4) == 0) {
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

// Fills the picture (allocated to the frame's rectangle) with the rectangle's pixels, those
// that did not change made transparent, to be blended over the canvas, which saves bytes. True
// when that can be done: lossless (lossy, the pixels beside transparent ones lose colour, frame
// after frame), the rectangle opaque (so its other pixels replace the canvas's as they would
// unblended) and some of it unchanged.
bool Blendable(const WebPConfig& config, const AVFrame* now, const AVFrame* was,
               const TWebpFrame& frame, WebPPicture& picture) {
    if (!config.lossless || was == nullptr) {
        return false;
    }
    const size_t part = static_cast<size_t>(frame.Width) * 4;
    size_t kept = 0;
    for (int r = 0; r < frame.Height; ++r) {
        const uint8_t* n = now->data[0] + now->linesize[0] * (frame.Y + r) + 4 * frame.X;
        const uint8_t* o = was->data[0] + was->linesize[0] * (frame.Y + r) + 4 * frame.X;
        uint32_t* to = picture.argb + static_cast<size_t>(picture.argb_stride) * r;
        for (size_t i = 0; i < part; i += 4) {
            if (n[i + 3] != 0xFF) {
                return false;
            }
            const bool same = std::memcmp(n + i, o + i, 4) == 0;
            kept += same ? 1 : 0;
            // libwebp's word: A, R, G, B from the high byte down; transparent is all zero.
            *to++ = same ? 0
                         : uint32_t{0xFF} << 24 | uint32_t{n[i + 2]} << 16 |
                               uint32_t{n[i + 1]} << 8 | n[i];
        }
    }
    return kept > 0;
}

// The chunks of a still WebP that make up a frame (ALPH, VP8, VP8L), without its header.
bool ImageChunks(const WebPMemoryWriter& still, std::vector<uint8_t>& chunks) {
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

// A still picture of the frame's size for libwebp, and what it encodes into; freed with it.
struct TStill {
    WebPPicture Picture;
    WebPMemoryWriter Writer;
    bool Ok = false;

    explicit TStill(const TWebpFrame& frame) {
        WebPMemoryWriterInit(&Writer);
        Ok = WebPPictureInit(&Picture) != 0;
        Picture.width = frame.Width;
        Picture.height = frame.Height;
        Picture.use_argb = 1;
        Picture.writer = WebPMemoryWrite;
        Picture.custom_ptr = &Writer;
    }
    ~TStill() {
        WebPMemoryWriterClear(&Writer);
        WebPPictureFree(&Picture);
    }
    TStill(const TStill&) = delete;
    TStill& operator=(const TStill&) = delete;

    // Encodes the picture as a still WebP and keeps the frame's image chunks.
    bool Encode(const WebPConfig& config, TWebpFrame& frame) {
        frame.Alpha = WebPPictureHasTransparency(&Picture);
        return WebPEncode(&config, &Picture) != 0 && ImageChunks(Writer, frame.Chunks);
    }
};

// Encodes the frame's rectangle of BGRA pixels as a still WebP and keeps its image chunks.
bool Encode(const WebPConfig& config, const uint8_t* pixels, int stride, TWebpFrame& frame) {
    TStill still(frame);
    return still.Ok && WebPPictureImportBGRA(&still.Picture, pixels, stride) != 0 &&
           still.Encode(config, frame);
}

// A worker's work on a job: the rectangle that changed, encoded. The pictures are let go once
// the rectangle is in libwebp's own picture, before the encoding, which takes long: the queued
// frames' memory is then what the workers' encoders hold.
void EncodeJob(const TWebpContext& movie, TWebpJob& job) {
    int x = 0, y = 0, w = 0, h = 0;
    const AVFrame* now = job.Now.get();
    const AVFrame* was = job.Was.get();
    Changed(now, was, x, y, w, h);
    const int64_t start = job.Frame.Start;
    if (w == 0) {
        job.Same = !movie.ConstantRate; // at a constant rate, each period is its own frame
        job.Frame = movie.Still;
        job.Frame.Start = start;
        job.Now.reset();
        job.Was.reset();
        return;
    }
    job.Frame = TWebpFrame{x, y, w, h, false, false, start, {}};
    TStill still(job.Frame);
    bool ok = still.Ok && WebPPictureAlloc(&still.Picture) != 0;
    job.Frame.Blend = ok && Blendable(movie.Config, now, was, job.Frame, still.Picture);
    if (ok && !job.Frame.Blend) {
        WebPPictureFree(&still.Picture); // imported anew below, as a frame without blending
        ok = WebPPictureImportBGRA(&still.Picture, now->data[0] + now->linesize[0] * y + 4 * x,
                                   now->linesize[0]) != 0;
    }
    job.Now.reset();
    job.Was.reset();
    job.Ok = ok && still.Encode(movie.Config, job.Frame);
}

class TWebpMovie : public TEncodedMovie {
public:
    using TEncodedMovie::TEncodedMovie;

    ~TWebpMovie() override {
        (void)Close(0);
        CloseWritten(file_);
    }

protected:
    bool OpenOutput(const TCompressor& compressor, std::string& reason) override {
        WebPConfig& config = movie_.Config;
        if (!WebPConfigInit(&config)) {
            reason = "libwebp does not match the program";
            return false;
        }
        // Lossless, the quality is the effort; lossy, the options' quality on libwebp's scale.
        const uint32_t quality = Codec().Options().dwQuality;
        config.lossless = compressor.Lossless ? 1 : 0;
        config.quality = compressor.Lossless || quality > ICQUALITY_HIGH
                             ? 75.0f
                             : static_cast<float>(quality) / 100.0f;
        movie_.Width = width_ = Codec().Encoder().Width();
        movie_.Height = height_ = Codec().Encoder().Height();
        movie_.ConstantRate = Options().ConstantRate;
        if (!MakeStill(movie_.Still)) {
            reason = "out of memory";
            return false;
        }
        // A queued frame holds its picture: two more than the workers keep them busy.
        const int workers = Workers();
        workers_ = std::make_unique<TOrderedWorkers<TWebpJob>>(
            workers, [movie = movie_] { return [movie](TWebpJob& job) { EncodeJob(movie, job); }; },
            workers + 2);
        file_ = Output().Open();
        return file_ != nullptr && WriteHeader();
    }

    AVPixelFormat PictureFormat() const override { return AV_PIX_FMT_BGRA; }

    int MostReaders() const override {
        return (std::max(Workers(), 1) + EncodersPerReader - 1) / EncodersPerReader;
    }

    bool Take(AVFrame* picture, int64_t position) override {
        TWebpJob job;
        job.Call = Call();
        job.Name = FileName();
        job.Frame.Start = TimeIn(position, 1000);
        job.Now.reset(av_frame_clone(picture));
        job.Was.reset(before_ ? av_frame_clone(before_.get()) : nullptr);
        const bool first = before_ == nullptr;
        before_.reset(av_frame_clone(picture));
        if (job.Now == nullptr || before_ == nullptr || (!first && job.Was == nullptr)) {
            return false;
        }
        return Queue(std::move(job));
    }

    bool Finish(int64_t end, bool ok) override {
        ok = ok && file_ != nullptr && workers_ != nullptr;
        for (int r = 1; ok && r > 0;) {
            r = WriteOldest(true);
            ok = r >= 0;
        }
        workers_.reset();
        before_.reset();
        ok = ok && (!waiting_ || WriteWaiting(TimeIn(end, 1000))) && Patch();
        waiting_ = false;
        return CloseWritten(file_) && ok;
    }

private:
    // Threads to encode on: none with Jobs 1 (each frame is encoded as it is given), else as
    // many as asked, by default one per usable core within the workers' budget.
    int Workers() const {
        const int jobs = Options().Jobs;
        if (jobs > 0) {
            return jobs == 1 ? 0 : jobs;
        }
        return WebpEncoders(int64_t{width_} * height_, PhysicalMemory(), UsableCores());
    }

    // Gives the job to the workers, first writing the oldest while as many as may be are
    // queued, then whatever is done.
    bool Queue(TWebpJob job) {
        while (workers_->Queued() >= workers_->MostQueued()) {
            if (WriteOldest(true) < 0) {
                return false;
            }
        }
        workers_->Send(std::move(job));
        int r = 1;
        while (r > 0) {
            r = WriteOldest(false);
        }
        return r == 0;
    }

    // Takes the oldest job once done (waiting for it if wait) and writes the frame before it,
    // which it ends; it then waits for its own end. 1 when it did, 0 when none was done, -1
    // when that frame failed.
    int WriteOldest(bool wait) {
        TWebpJob job;
        if (workers_->Receive(job, wait) != TOrderedTake::Taken) {
            return 0;
        }
        if (job.Same) {
            return 1; // the frame before lasts longer
        }
        if (!job.Ok || (waiting_ && !WriteWaiting(job.Frame.Start))) {
            FailedFrom(job);
            return -1;
        }
        frame_ = std::move(job.Frame);
        waiting_ = true;
        return 1;
    }

    // The job's frame failed, and every frame after it fails too: those given since are told
    // of now, in order, as they would have been had it failed when given (the frame being given
    // tells of itself). A full disk ends the build with one message of its own.
    void FailedFrom(const TWebpJob& failed) {
        failed_ = true;
        const bool full = TReplacement::NoRoom(WriteFault());
        int64_t told = Call(); // a call's copies (a constant rate) tell of it once
        const auto tell = [&](const TWebpJob& job) {
            if (!full && job.Call != told) {
                told = job.Call;
                (void)Failed(job.Name);
            }
        };
        tell(failed);
        TWebpJob job;
        while (workers_->Receive(job, true) == TOrderedTake::Taken) {
            tell(job);
        }
    }

    // The frame that changes nothing: one transparent pixel blended over the canvas, lossless
    // whatever the compressor, so that it is exactly transparent.
    static bool MakeStill(TWebpFrame& still) {
        WebPConfig config;
        if (!WebPConfigInit(&config)) {
            return false;
        }
        config.lossless = 1;
        still = TWebpFrame{0, 0, 1, 1, true, true, 0, {}};
        return Encode(config, Clear, 4, still);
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
            frame = &movie_.Still;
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

    TWebpContext movie_;
    int width_ = 0;
    int height_ = 0;
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0; // bytes in the file
    bool alpha_ = false;   // some frame written has pixels that are not opaque
    TFrameRef before_;     // the picture given last: the canvas as its frame leaves it
    TWebpFrame frame_;     // the frame waiting for its end
    bool waiting_ = false;
    std::unique_ptr<TOrderedWorkers<TWebpJob>> workers_;
};

} // namespace

int WebpEncoders(int64_t pixels, int64_t physical, int cores) {
    return WorkersWithin(FrameWorkersBudget(pixels, physical),
                         WorkerBytes + WorkerPixelBytes * pixels, cores);
}

std::unique_ptr<TMovieWriter> MakeWebpMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options) {
    return std::make_unique<TWebpMovie>(messages, format, compressed, options);
}
