/*
 * Worker threads read the steps of a play into ready_, a map ordered by step, from which Take
 * hands out the newest frame that is due. Start and Stop raise generation_, by which a worker sees
 * that the frame it was reading is no longer wanted. The shared play state is guarded by mutex_,
 * which is released while a file is read and while the ready call runs.
 */
#include "display/FrameReadAhead.h"

#include <algorithm>

#include "display/FrameBox.h"

TFrameReadAhead::TFrameReadAhead(int Depth, std::function<void()> OnReady, TReader Reader,
                                 int Threads)
    : depth_(static_cast<std::size_t>(std::max(Depth, 1))), onReady_(std::move(OnReady)),
      reader_(Reader ? std::move(Reader) : TReader(&ReadFrameFile)) {
    // The workers start last, when the members they use are built, and sleep until Start sets
    // active_.
    for (int i = 0; i < std::max(Threads, 1); ++i) {
        workers_.emplace_back([this] { Run(); });
    }
}

TFrameReadAhead::~TFrameReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    // The lock is released before joining, since a worker needs it to see quit_; a read under way
    // is finished first.
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void TFrameReadAhead::Start(std::vector<std::string> Names, int First, int BoxWidth, int BoxHeight,
                            bool Fit) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        // An empty list leaves the workers asleep, so Run never divides by a name count of 0.
        active_ = !Names.empty();
        names_ = std::move(Names);
        first_ = names_.empty() ? 0 : std::clamp(First, 0, static_cast<int>(names_.size()) - 1);
        boxWidth_ = BoxWidth;
        boxHeight_ = BoxHeight;
        fit_ = Fit;
        next_ = 0;
        wanted_ = 0;
        taken_ = -1;
        lastWidth_ = 0;
        lastHeight_ = 0;
        ready_.clear();
    }
    wake_.notify_all();
}

void TFrameReadAhead::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    active_ = false;
    names_.clear();
    ready_.clear();
}

std::optional<TFrameReadAhead::TFrame> TFrameReadAhead::Take(std::int64_t Due) {
    std::optional<TFrame> frame;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = std::max(wanted_, Due);
        next_ = std::max(next_, wanted_);
        // With steps 3, 4 and 6 ready and Due 5, end points at 6: step 4 is handed out, 3 and 4
        // are erased, and 6 stays for later.
        const auto end = ready_.upper_bound(Due);
        if (end != ready_.begin()) {
            frame = std::move(std::prev(end)->second);
            taken_ = frame->Step;
            ready_.erase(ready_.begin(), end);
        }
    }
    wake_.notify_all();
    return frame;
}

void TFrameReadAhead::MarkUnreadable(TSurface& Image, int Width, int Height) {
    Image.SetSize(Width, Height);
    Image.Fill(0x303030);
    if (Image.Empty()) {
        return;
    }
    std::uint32_t* pixels = Image.Bits();
    const int longer = std::max(Width, Height);
    // Stepping along the longer side leaves no gaps in the diagonals: at 5 x 3, x runs 0 to 4
    // while y is 0, 0, 1, 1, 2. A single pixel is handled apart to avoid dividing by 0.
    for (int i = 0; i < longer; ++i) {
        const int x =
            longer == 1 ? 0 : static_cast<int>(std::int64_t{i} * (Width - 1) / (longer - 1));
        const int y =
            longer == 1 ? 0 : static_cast<int>(std::int64_t{i} * (Height - 1) / (longer - 1));
        pixels[static_cast<std::size_t>(y) * Width + x] = 0xFFA0A0A0;
        pixels[static_cast<std::size_t>(y) * Width + (Width - 1 - x)] = 0xFFA0A0A0;
    }
}

void TFrameReadAhead::Run() {
    TFrameBox fitter; // one per thread: the decoder keeps state between frames
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock,
                   [this] { return quit_ || (active_ && ready_.size() + reading_ < depth_); });
        if (quit_) {
            return;
        }
        const std::uint64_t generation = generation_;
        const std::int64_t step = std::max(next_, wanted_);
        // The step is claimed under the lock, so no two workers read the same one.
        next_ = step + 1;
        // The play wraps round: with 4 names and first_ 2, step 3 shows index 1.
        const std::string name = names_[static_cast<std::size_t>(
            (first_ + step) % static_cast<std::int64_t>(names_.size()))];
        // Copied because Start may change the box while the lock is released.
        const int boxWidth = boxWidth_;
        const int boxHeight = boxHeight_;
        const bool fit = fit_;
        ++reading_;
        lock.unlock();
        TFrame frame;
        frame.Step = step;
        frame.FileName = name;
        frame.Error = reader_(name, fitter, boxWidth, boxHeight, fit, frame.Image);
        lock.lock();
        --reading_;
        // A frame read for an earlier start, or for a step the screen has passed, is dropped.
        if (generation != generation_ || step <= taken_) {
            wake_.notify_all(); // its room is free again
            continue;
        }
        if (frame.Error.empty()) {
            lastWidth_ = frame.Image.Width();
            lastHeight_ = frame.Image.Height();
        } else {
            // Takes the size of the last good frame so the picture does not jump, or the box when
            // there has been none.
            MarkUnreadable(frame.Image, lastWidth_ > 0 ? lastWidth_ : boxWidth,
                           lastHeight_ > 0 ? lastHeight_ : boxHeight);
        }
        ready_.emplace(step, std::move(frame));
        lock.unlock();
        if (onReady_) {
            onReady_();
        }
        lock.lock();
    }
}
