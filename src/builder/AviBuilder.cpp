#include "builder/AviBuilder.h"

#include <algorithm>
#include <cstdint>

#include "builder/BuildFrame.h"
#include "builder/BuildPipeline.h"
#include "builder/FrameFit.h"
#include "builder/FrameReader.h"
#include "builder/WriteThread.h"
#include "common/Cores.h"
#include "compress/FrameEncoder.h"
#include "compress/FramePicture.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavutil/frame.h>
}

TAviBuilder::~TAviBuilder() = default;

void TAviBuilder::BuildAVI() {
    Build(false);
}

void TAviBuilder::BuildAVICompressed() {
    Build(true);
}

void TAviBuilder::Write(const std::function<void()>& write) {
    if (writer_ == nullptr) {
        write();
        return;
    }
    writeMessages_->Keep();
    try {
        writer_->Run(write, [this] { WaitingForFrames(); });
    } catch (...) {
        writeMessages_->Flush();
        throw;
    }
    writeMessages_->Flush();
}

void TAviBuilder::ShowFrameProgress(int i, std::size_t frames) {
    ShowProgress("Working On " + std::to_string(i + 1) + " of " + std::to_string(frames), i + 1,
                 static_cast<int>(frames));
}

void TAviBuilder::Complete(TMovieWriter& movie, int64_t end) {
    std::string failure;
    Write([&] { failure = movie.Close(end); });
    DIB.reset();
    if (!failure.empty()) {
        ShowMessage(failure);
    }
}

void TAviBuilder::Build(bool compressed) {
    if (building_) {
        return;
    }
    building_ = true;
    stopRequested_ = false;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{building_};

    // A copy, so that nothing the host does during the build changes the frames under it.
    const std::vector<std::string> names = FileNames;
    if (names.empty() || names.size() > static_cast<size_t>(INT32_MAX)) {
        throw EListError(); // a build needs a first frame
    }
    if (FPS < 1) {
        FPS = 1;
    }

    const TMovieFormat* kind =
        Format.empty() ? &MovieFormatForPath(OutputFile) : FindMovieFormat(Format);
    if (kind == nullptr) {
        throw Exception("Unknown movie format " + Format);
    }
    // The movie's messages reach the host through these, so that a write on the write thread
    // has them shown on this one.
    TWriteMessages messages(*this);
    std::unique_ptr<TWriteThread> writer;
    if (KeepsThreadFree()) {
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
    TMovieOptions options = MovieOptions;
    options.Jobs = Jobs;
    std::unique_ptr<TMovieSound> sound;
    if (Sound.Used()) {
        sound = std::make_unique<TMovieSound>(Sound, FPS); // ESoundError: nothing is built
    }
    std::unique_ptr<TMovieWriter> movie = kind->Make(messages, *kind, compressed, options);
    // Through messages, so that what the first frames say while read on the write thread is
    // shown here, in its order.
    DIB = std::make_unique<TDIB>(messages);
    DIB->MapPixels = !movie->ReadsPixels();
    TFrameReader frames(messages, *DIB);
    const std::size_t first = FindFormatFrame(frames, names);
    if (first == names.size()) {
        return; // no frame reads: no movie
    }
    std::vector<uint8_t> format(frames.Format(), frames.Format() + frames.FormatBytes());
    alpha_ = frames.Alpha();
    int width = frames.Width();
    int height = frames.Height();
    scaling_ = {};
    if (Size.Asked()) {
        // Every frame, this one too, is scaled to the size asked.
        TFrameSize size;
        try {
            size = ResolveOutputSize(Size, width, height);
        } catch (...) {
            DIB.reset();
            throw;
        }
        width = size.Width;
        height = size.Height;
        format = ScaledFormat(format.data(), format.size(), alpha_, width, height);
        scaling_ = {true, Size.Fit};
    }

    movie->Open(OutputFile);
    int64_t position = 0; // 64-bit: a long list of long durations passes 32 bits
    int64_t soundEnd = -1;
    try {
        movie->CreateStream({FPS, width, height, alpha_});
        if (compressed) {
            movie->ChooseCompression(DialogOwner());
        }
        if (sound) {
            soundEnd = sound->EndPosition();
            movie->AddSound(std::move(sound));
        }
        movie->SetFormat(format.data(), format.size());
        FrameCount = static_cast<int32_t>(names.size());
        TEncoding encoding;
        if (compressed && movie->Encoding(encoding) && SplittableFrames(encoding) > 0) {
            encoding.Alpha = alpha_;
            WriteEncodedFrames(*movie, names, first, encoding, position);
        } else if (movie->ReadsPixels() || writer_ != nullptr) {
            WriteFramesAhead(*movie, names, first, format, position);
        } else {
            WriteFrames(*movie, frames, names, first, format, position);
        }
    } catch (...) {
        Complete(*movie, position);
        throw;
    }
    MovieEnd = HoldToSound && !stopRequested_ ? std::max(position, soundEnd) : position;
    Complete(*movie, MovieEnd);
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
        DIB.reset();
        throw;
    }
    if (first == names.size()) {
        DIB.reset();
        ShowMessage("No movie was made: none of the frames can be read");
    } else if (first > 0) {
        ShowMessage("The movie takes its format from " + names[first] +
                    ", the first frame that can be read");
    }
    return first;
}

namespace {

// A frame read and fitted ahead, with what reading and fitting it said, for the frame loop of
// a movie that reads the pixels itself (an encoder), while the frame before is written; made
// into the encoder's picture there too when the movie takes pictures.
struct TAheadFrame {
    TAheadFrame(const std::vector<uint8_t>& format, bool alpha, TScaling scaling, bool mapPixels,
                const TPictureFormat* pictures)
        : fitter(format.data(), format.size(), alpha, scaling), pictures(pictures),
          picture(av_frame_alloc()) {
        dib.MapPixels = mapPixels;
        if (pictures != nullptr) {
            maker.SetFormat(pictures->Dib.data(), pictures->Dib.size());
        }
    }
    ~TAheadFrame() { av_frame_free(&picture); }
    TAheadFrame(const TAheadFrame&) = delete;
    TAheadFrame& operator=(const TAheadFrame&) = delete;

    TMessageCapture capture;
    TDIB dib{capture};
    TFrameReader reader{capture, dib};
    TFrameFitter fitter;
    std::vector<TPipelineMessage> read, fitted;
    std::exception_ptr readError, fitError;
    TBuildFrame frame;
    const TPictureFormat* pictures; // null: the movie takes pixel blocks
    TFramePicture maker;
    AVFrame* picture; // keeps its buffers from frame to frame when the encoder holds none
    bool made = false;

    void Make(const std::string& name, bool first, const std::vector<uint8_t>& format) {
        read.clear();
        fitted.clear();
        readError = fitError = nullptr;
        frame = {};
        made = false;
        bool held = false;
        try {
            capture.To = &read;
            held = first && reader.Load(name);
        } catch (...) {
            readError = std::current_exception();
        }
        try {
            capture.To = &fitted;
            if (!readError) {
                frame = TakeBuildFrame(held, reader, fitter, format, name, capture);
            }
        } catch (...) {
            fitError = std::current_exception();
        }
        capture.To = nullptr;
        // Converted where the pixels lie when their rows allow (the slack past them).
        if (pictures != nullptr && picture != nullptr && frame.Bytes > 0) {
            made = maker.Make(*pictures, frame.Bits, frame.Bytes, picture, frame.Slack) ==
                   TDibStatus::Ok;
        }
    }

    // Hands the frame to the movie at position, as a picture when it takes them.
    void Write(TMovieWriter& movie, int64_t position, const std::string& name) {
        if (pictures != nullptr && frame.Bytes > 0) {
            movie.WritePicture(position, made ? picture : nullptr, name);
        } else {
            movie.WriteFrame(position, frame.Bits, frame.Bytes, name);
        }
    }
};

} // namespace

void TAviBuilder::WriteFramesAhead(TMovieWriter& movie, const std::vector<std::string>& names,
                                   std::size_t first, const std::vector<uint8_t>& format,
                                   int64_t& position) {
    const bool map = !movie.ReadsPixels(); // an uncompressed movie hands the pixels on alone
    TPictureFormat pictureFormat;
    const TPictureFormat* pictures = movie.PictureFormat(pictureFormat) ? &pictureFormat : nullptr;
    TAheadFrame slots[2] = {TAheadFrame(format, alpha_, scaling_, map, pictures),
                            TAheadFrame(format, alpha_, scaling_, map, pictures)};
    TWriteThread ahead; // after the slots: ends (with the frame it is on) before them
    const auto start = [&](int i) {
        const size_t n = static_cast<size_t>(i);
        ahead.Start([&, n] { slots[n % 2].Make(names[n], n >= first, format); });
    };
    const auto idle = [this] { WaitingForFrames(); };
    start(0);
    for (int i = 0; i < FrameCount; ++i) {
        ahead.Wait(idle);
        TAheadFrame& frame = slots[static_cast<size_t>(i) % 2];
        if (i + 1 < FrameCount) {
            start(i + 1); // read while this one is written
        }
        // What the frame loop meets with the frame, in the same order.
        ShowMessages(*this, frame.read);
        if (frame.readError) {
            std::rethrow_exception(frame.readError);
        }
        ShowFrameProgress(i, names.size());
        ShowMessages(*this, frame.fitted);
        if (frame.fitError) {
            std::rethrow_exception(frame.fitError);
        }
        const std::string& name = names[static_cast<size_t>(i)];
        Write([&] { frame.Write(movie, position, name); });
        position += FlipDuration(i);
        if (stopRequested_) {
            break;
        }
    }
}

void TAviBuilder::WriteFrames(TMovieWriter& movie, TFrameReader& frames,
                              const std::vector<std::string>& names, std::size_t first,
                              const std::vector<uint8_t>& format, int64_t& position) {
    TFrameFitter fitter(format.data(), format.size(), alpha_, scaling_);
    for (int i = 0; i < FrameCount; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        // Frames before the first that read were read and reported already.
        const bool read = static_cast<size_t>(i) >= first && frames.Load(name);
        ShowFrameProgress(i, names.size());
        const TBuildFrame frame = TakeBuildFrame(read, frames, fitter, format, name, *this);
        Write([&] { movie.WriteFrame(position, frame.Bits, frame.Bytes, name); });
        position += FlipDuration(i);
        if (stopRequested_) {
            break;
        }
    }
}

void TAviBuilder::WriteEncodedFrames(TMovieWriter& movie, const std::vector<std::string>& names,
                                     std::size_t first, const TEncoding& encoding,
                                     int64_t& position) {
    int workers = Jobs > 0 ? Jobs : UsableCores();
    if (Jobs <= 0) {
        // By default the workers stay within a budget, so that HD frames do not take a
        // gigabyte on many cores: with the packets held (TBuildPipeline::HeldBytes) and the
        // program itself, a build stays under 300 MiB.
        const int64_t budget = int64_t{240} << 20;
        workers = static_cast<int>(
            std::clamp<int64_t>(budget / std::max<int64_t>(WorkerBytes(encoding), 1), 1, workers));
    }
    TBuildPipeline pipeline(encoding, names, static_cast<int>(first), workers == 1 ? 0 : workers,
                            TBuildPipeline::HeldBytes, scaling_);
    for (int i = 0; i < FrameCount; ++i) {
        // What the frame loop meets with the frame, in the same order.
        TPipelineFrame frame = pipeline.Next([this] { WaitingForFrames(); });
        ShowMessages(*this, frame.Read);
        if (frame.Error) {
            std::rethrow_exception(frame.Error);
        }
        ShowFrameProgress(i, names.size());
        ShowMessages(*this, frame.Fitted);
        TFramePacket packet;
        packet.Data = frame.Data.empty() ? nullptr : frame.Data.data();
        packet.Bytes = frame.Data.size();
        packet.Key = frame.Key;
        packet.Failed = frame.Failed;
        TPacketWrite written = TPacketWrite::Written;
        Write(
            [&] { written = movie.WritePacket(position, packet, names[static_cast<size_t>(i)]); });
        if (written == TPacketWrite::Refused) {
            pipeline.NotTaken();
        }
        position += FlipDuration(i);
        if (stopRequested_) {
            break;
        }
    }
}
