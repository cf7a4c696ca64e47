// The build shared by the progress window and the command-line tool: a frame list becomes a
// movie with one video stream, each frame stored once at the sum of the flip durations before
// it. The movie's kind (AVI, or another container) comes from the output's extension or Format,
// and the build writes through that kind's movie writer. A build is given a snapshot of the work
// (BuildJob.h) and reports to a sink: progress (with a turn of the message loop) and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/BuildJob.h"
#include "builder/Dib.h"
#include "builder/FrameFit.h"
#include "compress/MovieWriter.h"
#include "sound/MovieSound.h"

class TFrameReader;
class TWriteMessages;
class TWriteThread;
struct TPipelineWork;

class TAviBuilder {
public:
    explicit TAviBuilder(TBuildSink& sink) : sink_(sink) {}
    ~TAviBuilder();
    TAviBuilder(const TAviBuilder&) = delete;
    TAviBuilder& operator=(const TAviBuilder&) = delete;

    // The uncompressed build of job. Frames may be any image the image reader takes
    // (FrameReader.h); the first that reads gives the movie its format and size (the user is
    // told when it is not the first; Size, when asked, replaces the size), and none reading
    // makes no movie. A frame of another size or layout is fitted into the movie's (FrameFit.h);
    // one that holds no frame is reported and leaves an empty sample. A frame file that cannot be
    // opened or read, or memory running out, ends the build: the file is still completed with the
    // frames written so far, then the error goes on to the caller. A failed write shows its
    // message and the build goes on. A soundtrack in the job that cannot be read raises
    // ESoundError before anything is written. Does nothing while a build runs.
    void BuildAVI(const TBuildJob& job);
    // The compressed build: as BuildAVI, with the frames passed through the compressor picked
    // through the job's compression-options dialog.
    void BuildAVICompressed(const TBuildJob& job);

    // Asks the running build to stop after the frame it is on; the file is completed as usual.
    void RequestStop() { stopRequested_ = true; }
    bool Building() const { return building_; }
    // The frames of the build that runs or ran last (not bound to 16 bits: the batch builder
    // takes long lists).
    int32_t FrameCount() const { return frameCount_; }
    // The position the movie that ran last ends at, the last hold (or HoldToSound) in.
    int64_t MovieEnd() const { return movieEnd_; }
    // During a build: the reader that gave the movie its format; null otherwise.
    const TDIB* Dib() const { return dib_.get(); }

private:
    void Build(const TBuildJob& job, bool compressed);
    void Complete(TMovieWriter& movie, int64_t end);
    // "Working On i of n" for the frame at index i of frames.
    void ShowFrameProgress(int i, std::size_t frames);
    // Runs a write on the write thread when there is one (its messages shown once it ended),
    // else here.
    void Write(const std::function<void()>& write);
    // Reads frames from the first on (on the write thread when there is one) until one gives
    // the movie its format; its index, or the number of names (and the message) when none does.
    std::size_t FindFormatFrame(TFrameReader& frames, const std::vector<std::string>& names);
    // What the build's workers make of each frame for the movie, and how many of them.
    TPipelineWork WorkFor(const TMovieWriter& movie, bool compressed,
                          const std::vector<uint8_t>& format) const;
    int WorkersFor(const TPipelineWork& work, int jobs) const;
    // The frame loop, from the first frame: each frame made ahead by the workers, then written
    // through the movie writer in list order.
    void WriteFrames(TMovieWriter& movie, const TBuildJob& job, std::size_t first,
                     const TPipelineWork& work, int64_t& position);

    TBuildSink& sink_;
    std::unique_ptr<TDIB> dib_;
    int32_t frameCount_ = 0;
    int64_t movieEnd_ = 0;
    bool building_ = false;
    bool stopRequested_ = false;
    bool alpha_ = false; // during a build: the frames' fourth byte is alpha (TMovieStream)
    TScaling scaling_;   // during a build: the size asked for, if any
    TWriteThread* writer_ = nullptr; // during a build that keeps its thread free
    TWriteMessages* writeMessages_ = nullptr;
};
