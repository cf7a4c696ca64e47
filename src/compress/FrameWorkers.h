// Work on frames spread over worker threads, each with state of its own (a filter graph), and
// given back strictly in the order the frames were sent, so that an encoder that compares each
// frame with the one before can take them one by one. Each worker takes the oldest frame not
// yet taken; at most two frames per worker are queued, being worked on or waiting to be given
// back (the caller keeps that bound), so memory does not depend on the number of frames. A
// frame's error comes back at its own turn, after the frames sent before it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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
    ~TFrameWorkers(); // stops the workers after the frame each is on, dropping the rest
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
    int Queued();
    int MostQueued() const { return mostQueued_; }

private:
    struct TJob {
        AVFrame* frame = nullptr;
        std::vector<AVFrame*> out;
        int error = 0;
        bool done = false;
    };
    void Run();
    static void Free(TJob& job);

    const TMakeWork make_;
    const int mostQueued_;
    TWork own_; // the calling thread's, without workers
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<TJob> jobs_; // oldest first; a worker's job stays in place while it works
    size_t taken_ = 0;      // jobs_ from the front that a worker took
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
