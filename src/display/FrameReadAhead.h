// Reads the frames of a play ahead of the screen on worker threads of its own, so the GUI
// thread never waits on a disk: each step of the play is read into a complete surface that
// the GUI takes once its time has come. Steps whose time has passed before a worker got to
// them are not read at all, so reading catches up with the screen instead of falling behind.
// Widget-free; the ready call comes from a worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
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
        // Why the file could not be drawn; "" when Image holds it. A frame that cannot be read
        // still comes, as MarkUnreadable draws it, so that it takes its place in the play.
        std::string Error;
        TSurface Image;
    };

    // Draws a frame file into a box as ReadFrameFile does: "" when drawn, else why not. It runs
    // on a worker with the worker's own TFrameBox.
    using TReader = std::function<std::string(const std::string& FileName, TFrameBox& Box,
                                              int Width, int Height, bool Fit, TSurface& Out)>;

    // Depth: how many frames are read ahead at most, those being read included. Threads: how
    // many workers read at once (at least 1). OnReady runs on a worker each time a frame has
    // been read; it must not call back into the reader. Reader: empty for ReadFrameFile.
    TFrameReadAhead(int Depth, std::function<void()> OnReady, TReader Reader = {}, int Threads = 1);
    ~TFrameReadAhead();
    TFrameReadAhead(const TFrameReadAhead&) = delete;
    TFrameReadAhead& operator=(const TFrameReadAhead&) = delete;

    // Reads on from step 0, where step s shows Names[(First + s) % Names.size()], each drawn
    // into a box of BoxWidth x BoxHeight as ReadFrameFile does. Forgets an earlier start.
    void Start(std::vector<std::string> Names, int First, int BoxWidth, int BoxHeight, bool Fit);
    // Stops reading and forgets what was read; reads under way finish and are dropped.
    void Stop();

    // The latest frame read whose step is at most Due, once one has been read since the last
    // one taken; every step up to it is dropped for good (a frame read later for one of them
    // too), and the workers go on from Due when they are behind it.
    std::optional<TFrame> Take(std::int64_t Due);

    // The empty frame that stands for one that cannot be read: Width x Height of dark grey
    // crossed from corner to corner, so that it is seen as a frame and not as a pause.
    static void MarkUnreadable(TSurface& Image, int Width, int Height);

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
    std::int64_t wanted_ = 0; // no step before this one is read any more
    std::int64_t taken_ = -1; // the last step handed out
    std::size_t reading_ = 0; // reads under way
    int lastWidth_ = 0;       // the size of the last frame read whole, for a marked one
    int lastHeight_ = 0;
    std::map<std::int64_t, TFrame> ready_;
    std::vector<std::thread> workers_;
};
