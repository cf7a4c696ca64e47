// Work on frames spread over worker threads (TOrderedWorkers), each with state of its own (a
// filter graph), and given back strictly in the order the frames were sent, so that an encoder
// that compares each frame with the one before can take them one by one. A frame's error comes
// back at its own turn, after the frames sent before it.
#pragma once

#include <functional>
#include <vector>

#include "compress/OrderedWorkers.h"

struct AVFrame;

class TFrameWorkers {
public:
    // What a worker makes of a frame: the frames it gives for it, in order, into out (which the
    // caller of Receive frees), or a libav error.
    using TWork = std::function<int(AVFrame* frame, std::vector<AVFrame*>& out)>;
    // Makes a worker's work with state of its own; called once on each worker's thread.
    using TMakeWork = std::function<TWork()>;

    // workers 0: the calling thread works on each frame as it is sent.
    TFrameWorkers(int workers, TMakeWork make);
    TFrameWorkers(const TFrameWorkers&) = delete;
    TFrameWorkers& operator=(const TFrameWorkers&) = delete;

    // Queues the frame: a worker takes a reference of its own (without workers, it is worked on
    // at once). The caller keeps at most MostQueued frames queued, receiving the oldest first.
    // 0 or AVERROR(ENOMEM).
    int Send(AVFrame* frame);
    // The oldest frame's result: 0 with its frames appended to out; AVERROR(EAGAIN) while it is
    // worked on and wait is false; AVERROR_EOF when none is queued; else the work's error.
    int Receive(std::vector<AVFrame*>& out, bool wait);
    // Frames sent and not yet given back.
    int Queued() { return workers_.Queued(); }
    int MostQueued() const { return workers_.MostQueued(); }

private:
    // A frame and what became of it; frees what it still holds.
    struct TJob {
        AVFrame* frame = nullptr;
        std::vector<AVFrame*> out;
        int error = 0;

        TJob() = default;
        TJob(TJob&& other) noexcept;
        TJob& operator=(TJob&& other) noexcept;
        ~TJob();
        void Free();
    };

    TOrderedWorkers<TJob> workers_;
};
