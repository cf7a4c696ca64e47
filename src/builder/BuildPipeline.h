// The frames of a build made on worker threads, ahead of the writer. The frames are cut into
// groups in list order; a worker reads and decodes a group, fits each frame into the movie's
// format and makes of it what the movie takes: its pixels, a picture for the movie's encoder, or,
// with an encoder of its own that gives the bytes one encoder would (see SplittableFrames), its
// packet. The build takes the frames back strictly in order, each with what the frame loop would
// have met with it: the reader's messages and notes, those of fitting it into the movie's
// format, or the error that ends the build there.
//
// Groups of frames that depend on the last key frame are planned on the guess that every frame
// reaches the encoder. A frame that does not (a bitmap without pixels, one that cannot be
// decoded, a position the writer refuses) moves the key frames of the sequential build; the
// groups after it are then dropped and made again from the right frame, so the output stays
// the same. At most workers + 2 groups are planned or held at a time, whatever the list's
// length, and past HeldBytes of packets only the group the build waits for goes on: memory
// holds those packets and what each worker needs for the frame it is on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builder/BuildFrame.h"
#include "builder/FrameFit.h"
#include "builder/KeptMessages.h"
#include "common/Exceptions.h"
#include "compress/FrameEncoder.h"
#include "compress/FramePicture.h"

struct AVFrame;

struct TPictureFree {
    void operator()(AVFrame* picture) const;
};
using TPicturePtr = std::unique_ptr<AVFrame, TPictureFree>;

struct TPipelineFrame {
    int Index = -1;                       // in the list
    std::vector<TPipelineMessage> Read;   // the reader's, in the order given
    std::vector<TPipelineMessage> Fitted; // on fitting the frame into the movie's format
    std::exception_ptr Error;             // reading raised it: the build ends at this frame
    bool Empty = false;                   // no packet: an empty sample keeps the image before
    bool Failed = false;                  // could not be encoded (the writer tells the user)
    std::vector<uint8_t> Data;            // the packet, or the pixels (TMakes::Pixels)
    bool Key = false;
    TPicturePtr Picture; // TMakes::Pictures: null when the pixels could not be made into one
};

// What the workers make of each frame for the movie.
struct TPipelineWork {
    enum class TMakes { Packets, Pixels, Pictures };
    TMakes Makes = TMakes::Pixels;
    // Packets: the encoder and the frames' format; otherwise only Format and Alpha count.
    TEncoding Encoding;
    TPictureFormat Pictures; // TMakes::Pictures
    bool MapPixels = false;  // plain bitmaps may be read as views of their files (TDIB)
    int MostReaders = 0;     // by default, at most so many workers (0: the budget's)
    // A reader that holds the first frame to be read, read already (the one that gave the
    // movie its format): it is taken from there, not read again. It must outlive the pipeline
    // and stay as it is.
    const TFrameReader* FirstFrame = nullptr;
};

class TBuildPipeline {
public:
    // Frames of names, fitted into encoding's format and encoded as it says (SplittableFrames
    // must be above 0) by workers threads; with workers 0 the calling thread makes each group
    // when the build comes to it. Frames before first are not read again: empty samples.
    // names must outlive the pipeline (a long list is not copied once more). scaling: the
    // size the user asked for, if any (FrameFit.h).
    TBuildPipeline(const TEncoding& encoding, const std::vector<std::string>& names, int first,
                   int workers, size_t heldBytes = HeldBytes, TScaling scaling = {});
    // The same for any work: with Packets as above, else each frame decoded and fitted, and
    // made into a picture for Pictures; such frames stand alone.
    TBuildPipeline(const TPipelineWork& work, const std::vector<std::string>& names, int first,
                   int workers, size_t heldBytes = HeldBytes, TScaling scaling = {});
    ~TBuildPipeline(); // stops the workers after the frame each is on
    TBuildPipeline(const TBuildPipeline&) = delete;
    TBuildPipeline& operator=(const TBuildPipeline&) = delete;

    // The next frame in list order, from 0; waits while it is being made, calling idle every
    // few milliseconds. Not past the last frame, nor after a frame that carries an Error.
    TPipelineFrame Next(const std::function<void()>& idle);
    // The frame Next gave last did not reach the encoder (the writer refused its position).
    void NotTaken();
    // Gives back the pixels of a frame Next gave, once written, for a later frame to be made
    // in: large blocks taken afresh for every frame cost the kernel more than copying them.
    void Recycle(std::vector<uint8_t>&& pixels);

    // Groups planned or held at most: the bound of memory.
    int MostGroups() const { return workers_ + 2; }
    // Bytes of frames made and not yet taken past which only the group the build waits for
    // goes on: large packets (a lossless encoder's) and decoded frames bound memory before the
    // groups do.
    static constexpr size_t HeldBytes = size_t{24} << 20;

private:
    struct TGroup;
    struct TWorker;
    void Plan();           // under lock_
    void Replan(int from); // under lock_: drops every group and plans anew from frame from
    void Work();
    void MakeGroup(TGroup& group, TWorker& worker);  // never throws: a failure ends the build
    void MakeFrames(TGroup& group, TWorker& worker); // MakeGroup's work
    // Without an encoder: the frame's pixels or picture into f.
    // own: the frame is the worker's reader's, whose pixels may be taken.
    void MakeForMovie(const TBuildFrame& frame, TPipelineFrame& f, TWorker& worker, bool own);
    // The reader of frame e: the one that read it already, the first time it is made; else
    // reader, after reading it. False when it gives no frame.
    bool Read(int e, TFrameReader& reader, const TFrameReader*& from);
    bool Stale(const TGroup& group);

    const TPipelineWork work_;
    const TEncoding& encoding_; // work_'s
    const TScaling scaling_;
    const std::vector<std::string>& names_;
    const int first_;
    const int workers_;
    const size_t heldBudget_; // HeldBytes, or less for tests
    const int split_;         // SplittableFrames of the encoding; 1 without one
    const int groupFrames_;   // frames a group is planned with
    const bool countEncoded_; // groups end after groupFrames_ frames reached the encoder

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<TGroup>> groups_; // planned, in list order
    std::deque<std::shared_ptr<TGroup>> queue_;  // planned and not yet taken by a worker
    std::set<int> notTaken_;                     // frames never to be encoded
    std::vector<std::vector<uint8_t>> spare_;    // pixel blocks given back (Recycle)
    int planned_ = 0;                            // first frame of the next group to plan
    int next_ = 0;                               // the frame Next gives next
    size_t heldBytes_ = 0;                       // in the groups' Ready frames
    uint64_t generation_ = 0;                    // bumped when groups are dropped
    bool stop_ = false;
    bool firstTaken_ = false;      // work_.FirstFrame has been used
    std::unique_ptr<TWorker> own_; // the calling thread's, without workers
    std::vector<std::thread> threads_;
};
