#include "builder/AviBuilder.h"

#include <algorithm>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "builder/BuildPipeline.h"
#include "builder/FrameFit.h"
#include "builder/FrameReader.h"
#include "builder/WriteThread.h"
#include "common/ByteOrder.h"
#include "common/Cores.h"
#include "compress/FrameEncoder.h"
#include "compress/FramePicture.h"
#include "compress/MovieFormats.h"

namespace {

// The pixels of a frame of the DIB format.
int64_t FormatPixels(const std::vector<uint8_t>& format) {
    if (format.size() < 12) {
        return 0;
    }
    const int64_t width = static_cast<int32_t>(Le32(format.data() + 4));
    const int64_t height = static_cast<int32_t>(Le32(format.data() + 8));
    return std::max<int64_t>(std::abs(width), 1) * std::max<int64_t>(std::abs(height), 1);
}

// About what a worker that reads frames of the DIB format holds with its frame in flight: the
// file read, the decoder's picture, the DIB made of it, the frame fitted and what is handed on,
// each up to four bytes a pixel, and what the heap keeps of them (measured at 1920 x 1080).
int64_t ReaderBytes(const std::vector<uint8_t>& format) {
    return format.size() < 12 ? 1 : 20 * FormatPixels(format);
}

// Frames are decoded into blocks of megabytes, taken and freed for every frame on the workers'
// threads. glibc gives blocks that large back to the kernel at each free and maps them afresh,
// so every page of every frame faulted in again (a second of system time for 300 frames of
// 1920 x 1080); kept in the heap, they serve frame after frame.
void KeepFrameBlocks() {
#if defined(__GLIBC__)
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        return true;
    }();
    (void)kept;
#endif
}

} // namespace

TAviBuilder::~TAviBuilder() = default;

void TAviBuilder::BuildAVI(const TBuildJob& job) {
    Build(job, false);
}

void TAviBuilder::BuildAVICompressed(const TBuildJob& job) {
    Build(job, true);
}

void TAviBuilder::Write(const std::function<void()>& write) {
    if (writer_ == nullptr) {
        write();
        return;
    }
    writeMessages_->Keep();
    try {
        writer_->Run(write, [this] { sink_.WaitingForFrames(); });
    } catch (...) {
        writeMessages_->Flush();
        throw;
    }
    writeMessages_->Flush();
}

void TAviBuilder::ShowFrameProgress(int i, std::size_t frames) {
    sink_.ShowProgress("Working On " + std::to_string(i + 1) + " of " + std::to_string(frames),
                       i + 1, static_cast<int>(frames));
}

void TAviBuilder::Complete(TMovieWriter& movie, int64_t end) {
    std::string failure;
    Write([&] { failure = movie.Close(end); });
    dib_.reset();
    if (!failure.empty()) {
        sink_.ShowMessage(failure);
    }
}

void TAviBuilder::Build(const TBuildJob& given, bool compressed) {
    if (building_) {
        return;
    }
    building_ = true;
    stopRequested_ = false;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{building_};

    KeepFrameBlocks();
    // A copy, so that nothing the caller does during the build changes the frames under it.
    const TBuildJob job = given;
    const std::vector<std::string>& names = job.FileNames;
    if (names.empty() || names.size() > static_cast<size_t>(INT32_MAX)) {
        throw EListError(); // a build needs a first frame
    }
    const int32_t fps = std::max(job.FPS, 1);

    const TMovieFormat* kind =
        job.Format.empty() ? &MovieFormatForPath(job.OutputFile) : FindMovieFormat(job.Format);
    if (kind == nullptr) {
        throw Exception("Unknown movie format " + job.Format);
    }
    // The movie's messages reach the sink through these, so that a write on the write thread
    // has them shown on this one.
    TWriteMessages messages(sink_);
    std::unique_ptr<TWriteThread> writer;
    if (sink_.KeepsThreadFree()) {
        writer = std::make_unique<TWriteThread>();
    }
    struct TWriting {
        TAviBuilder& builder;
        ~TWriting() {
            builder.writer_ = nullptr;
            builder.writeMessages_ = nullptr;
        }
    } writing{*this};
    writer_ = writer.get();
    writeMessages_ = &messages;
    TMovieOptions options = job.MovieOptions;
    options.Jobs = job.Jobs;
    std::unique_ptr<TMovieSound> sound;
    if (job.Sound.Used()) {
        sound = std::make_unique<TMovieSound>(job.Sound, fps); // ESoundError: nothing is built
    }
    std::unique_ptr<TMovieWriter> movie = kind->Make(messages, *kind, compressed, options);
    // Through messages, so that what the first frames say while read on the write thread is
    // shown here, in its order.
    dib_ = std::make_unique<TDIB>(messages);
    dib_->MapPixels = !movie->ReadsPixels();
    TFrameReader frames(messages, *dib_);
    const std::size_t first = FindFormatFrame(frames, names);
    if (first == names.size()) {
        return; // no frame reads: no movie
    }
    std::vector<uint8_t> format(frames.Format(), frames.Format() + frames.FormatBytes());
    alpha_ = frames.Alpha();
    int width = frames.Width();
    int height = frames.Height();
    scaling_ = {};
    if (job.Size.Asked()) {
        // Every frame, this one too, is scaled to the size asked.
        TFrameSize size;
        try {
            size = ResolveOutputSize(job.Size, width, height);
        } catch (...) {
            dib_.reset();
            throw;
        }
        width = size.Width;
        height = size.Height;
        format = ScaledFormat(format.data(), format.size(), alpha_, width, height);
        scaling_ = {true, job.Size.Fit};
    }

    movie->Open(job.OutputFile);
    int64_t position = 0; // 64-bit: a long list of long durations passes 32 bits
    int64_t soundEnd = -1;
    try {
        movie->CreateStream({fps, width, height, alpha_});
        if (compressed) {
            movie->ChooseCompression(job.Compression, sink_.DialogOwner());
        }
        if (sound) {
            if (job.HoldToSound) {
                soundEnd = sound->EndPosition(); // may read the sound through once
            }
            movie->AddSound(std::move(sound));
        }
        movie->SetFormat(format.data(), format.size());
        frameCount_ = static_cast<int32_t>(names.size());
        TPipelineWork work = WorkFor(*movie, compressed, format);
        work.FirstFrame = &frames; // read once, here
        WriteFrames(*movie, job, first, work, position);
    } catch (...) {
        Complete(*movie, position);
        throw;
    }
    movieEnd_ = job.HoldToSound && !stopRequested_ ? std::max(position, soundEnd) : position;
    Complete(*movie, movieEnd_);
}

std::size_t TAviBuilder::FindFormatFrame(TFrameReader& frames,
                                         const std::vector<std::string>& names) {
    std::size_t first = 0;
    try {
        Write([&] {
            while (first < names.size() && !frames.Load(names[first])) {
                ++first;
            }
        });
    } catch (...) {
        dib_.reset();
        throw;
    }
    if (first == names.size()) {
        dib_.reset();
        sink_.ShowMessage("No movie was made: none of the frames can be read");
    } else if (first > 0) {
        sink_.ShowMessage("The movie takes its format from " + names[first] +
                          ", the first frame that can be read");
    }
    return first;
}

TPipelineWork TAviBuilder::WorkFor(const TMovieWriter& movie, bool compressed,
                                   const std::vector<uint8_t>& format) const {
    TPipelineWork work;
    work.MapPixels = !movie.ReadsPixels(); // an uncompressed movie hands the pixels on alone
    work.MostReaders = movie.MostReaders();
    TEncoding encoding;
    if (compressed && movie.Encoding(encoding) && SplittableFrames(encoding) > 0) {
        work.Makes = TPipelineWork::TMakes::Packets;
        work.Encoding = encoding;
    } else if (movie.TakesPictures(work.Pictures)) {
        work.Makes = TPipelineWork::TMakes::Pictures;
        work.Encoding.Format = format;
    } else {
        work.Makes = TPipelineWork::TMakes::Pixels;
        work.Encoding.Format = format;
    }
    work.Encoding.Alpha = alpha_;
    return work;
}

int TAviBuilder::WorkersFor(const TPipelineWork& work, int jobs) const {
    int workers = jobs > 0 ? jobs : UsableCores();
    if (jobs <= 0) {
        // With the frames held (TBuildPipeline::HeldBytes) and the program itself, a build of HD
        // frames stays under 300 MiB however many cores there are. Encoders of larger frames get
        // the larger budget such frames have; readers alone keep the HD one, since the writer,
        // not the reading, is then what a build waits for (12 MP JPEGs into an uncompressed AVI:
        // 2.8 s in 219 MB on one budget, 2.4 s in 1.2 GB on the other).
        const bool encoders = work.Makes == TPipelineWork::TMakes::Packets;
        const int64_t each =
            encoders ? WorkerBytes(work.Encoding) : ReaderBytes(work.Encoding.Format);
        const int64_t pixels =
            encoders ? int64_t{std::max(work.Encoding.Width, 1)} * std::max(work.Encoding.Height, 1)
                     : 0;
        const int64_t budget = FrameWorkersBudget(pixels, PhysicalMemory());
        workers = WorkersWithin(budget, each, workers);
        if (work.MostReaders > 0) {
            workers = std::min(workers, work.MostReaders);
        }
    }
    // One worker is the calling thread itself, unless that thread is to stay free.
    return workers == 1 && writer_ == nullptr ? 0 : workers;
}

void TAviBuilder::WriteFrames(TMovieWriter& movie, const TBuildJob& job, std::size_t first,
                              const TPipelineWork& work, int64_t& position) {
    using TMakes = TPipelineWork::TMakes;
    const std::vector<std::string>& names = job.FileNames;
    TBuildPipeline pipeline(work, names, static_cast<int>(first), WorkersFor(work, job.Jobs),
                            TBuildPipeline::HeldBytes, scaling_);
    std::vector<int64_t> starts; // of each frame, while some frame shows an earlier one again
    for (int i = 0; i < frameCount_; ++i) {
        // What the frame loop meets with the frame, in the same order.
        TPipelineFrame made = pipeline.Next([this] { sink_.WaitingForFrames(); });
        ShowMessages(sink_, made.Read);
        if (made.Error) {
            std::rethrow_exception(made.Error);
        }
        ShowFrameProgress(i, names.size());
        ShowMessages(sink_, made.Fitted);
        const std::string& name = names[static_cast<size_t>(i)];
        TMovieFrame frame(position, name);
        if (work.Makes == TMakes::Packets) {
            frame.Carries = TMovieFrame::TCarries::Packet;
            frame.Key = made.Key;
            frame.Failed = made.Failed;
        } else if (work.Makes == TMakes::Pictures && !made.Empty) {
            frame.Carries = TMovieFrame::TCarries::Picture;
            frame.Picture = made.Picture.get();
        }
        frame.Data = made.Data.empty() ? nullptr : made.Data.data();
        frame.Bytes = made.Data.size();
        if (!job.Repeats.empty()) {
            starts.push_back(position);
            const int32_t earlier = static_cast<size_t>(i) < job.Repeats.size()
                                        ? job.Repeats[static_cast<size_t>(i)]
                                        : -1;
            frame.Repeats = earlier >= 0 && earlier < i ? starts[static_cast<size_t>(earlier)] : -1;
        }
        TFrameWrite written = TFrameWrite::Written;
        Write([&] { written = movie.Write(frame); });
        if (written == TFrameWrite::Refused) {
            pipeline.NotTaken();
        }
        if (work.Makes == TMakes::Pixels) {
            pipeline.Recycle(std::move(made.Data));
        }
        position += job.DurationAt(static_cast<size_t>(i));
        if (stopRequested_) {
            break;
        }
    }
}
