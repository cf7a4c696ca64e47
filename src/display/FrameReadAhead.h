// Reads the frames of a play ahead of the screen on a worker thread of its own, so the GUI
// thread never waits on a disk: each step of the play is read into a complete surface that
// the GUI takes once its time has come. Widget-free; the ready call comes from the worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/Surface.h"

class TFrameBox;

class TFrameReadAhead {
public:
    struct TFrame {
        std::int64_t Step = 0;
        std::string FileName;
        std::string Error; // why the file could not be drawn; "" when Image holds it
        TSurface Image;
    };

    // Draws a frame file into a box as ReadFrameFile does: "" when drawn, else why not. It runs
    // on the worker with the worker's own TFrameBox.
    using TReader = std::function<std::string(const std::string& FileName, TFrameBox& Box,
                                              int Width, int Height, bool Fit, TSurface& Out)>;

    // Depth: how many frames are read ahead at most. OnReady runs on the worker thread each
    // time a frame has been read; it must not call back into the reader. Reader: empty for
    // ReadFrameFile.
    TFrameReadAhead(int Depth, std::function<void()> OnReady, TReader Reader = {});
    ~TFrameReadAhead();
    TFrameReadAhead(const TFrameReadAhead&) = delete;
    TFrameReadAhead& operator=(const TFrameReadAhead&) = delete;

    // Reads on from step 0, where step s shows Names[(First + s) % Names.size()], each drawn
    // into a box of BoxWidth x BoxHeight as ReadFrameFile does. Forgets an earlier start.
    void Start(std::vector<std::string> Names, int First, int BoxWidth, int BoxHeight, bool Fit);
    // Stops reading and forgets what was read; a read under way finishes and is dropped.
    void Stop();

    // The frame of Step once it has been read; earlier steps are dropped for good, and the
    // reader skips ahead to Step when it is behind.
    std::optional<TFrame> Take(std::int64_t Step);

private:
    void Run();

    const std::size_t depth_;
    std::function<void()> onReady_;
    TReader reader_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::uint64_t generation_ = 0; // each Start and Stop begins a new one
    bool active_ = false;
    std::vector<std::string> names_;
    int first_ = 0;
    int boxWidth_ = 0;
    int boxHeight_ = 0;
    bool fit_ = false;
    std::int64_t next_ = 0;   // the next step to read
    std::int64_t wanted_ = 0; // no step before this one is needed any more
    std::deque<TFrame> ready_;
    std::thread worker_;
};
