/*
 * Keeps a short queue of drawn frames filled by one worker thread and emptied by the caller of
 * Take. Start sets up a new sequence and wakes the worker; Run claims a step, reads it with the
 * mutex released and queues the result; Take removes the due frame, which makes room for the next
 * read. The mutex guards the state both sides share, and a generation number tells a read under
 * way that its sequence has been replaced.
 */
#include "display/FrameReadAhead.h"

#include <algorithm>

#include "display/FrameBox.h"

// A depth below 1 is raised to 1, as the worker would otherwise never find room to read. worker_
// is declared last in the class, so the members Run uses exist before the thread starts.
TFrameReadAhead::TFrameReadAhead(int Depth, std::function<void()> OnReady, TReader Reader)
    : depth_(static_cast<std::size_t>(std::max(Depth, 1))), onReady_(std::move(OnReady)),
      reader_(Reader ? std::move(Reader) : TReader(&ReadFrameFile)), worker_([this] { Run(); }) {}

TFrameReadAhead::~TFrameReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep. The join then waits for a read under way.
        quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void TFrameReadAhead::Start(std::vector<std::string> Names, int First, int BoxWidth, int BoxHeight,
                            bool Fit) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        active_ = !Names.empty();
        names_ = std::move(Names);
        first_ = names_.empty() ? 0 : std::clamp(First, 0, static_cast<int>(names_.size()) - 1);
        boxWidth_ = BoxWidth;
        boxHeight_ = BoxHeight;
        fit_ = Fit;
        next_ = 0;
        wanted_ = 0;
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

std::optional<TFrameReadAhead::TFrame> TFrameReadAhead::Take(std::int64_t Step) {
    std::optional<TFrame> frame;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = std::max(wanted_, Step);
        while (!ready_.empty() && ready_.front().Step < Step) {
            ready_.pop_front();
        }
        if (!ready_.empty() && ready_.front().Step == Step) {
            frame = std::move(ready_.front());
            ready_.pop_front();
        }
        // Nothing read ahead: the reader goes on from the step now due.
        if (ready_.empty()) {
            // After handing out step 5 reading goes on from 6; if 5 was not there, from 5. The max
            // keeps a worker that is already further on from reading a step twice.
            next_ = std::max(next_, Step + (frame ? 1 : 0));
        }
    }
    wake_.notify_all();
    return frame;
}

void TFrameReadAhead::Run() {
    TFrameBox fitter; // one per thread: the decoder keeps state between frames
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || (active_ && ready_.size() < depth_); });
        if (quit_) {
            return;
        }
        const std::uint64_t generation = generation_;
        const std::int64_t step = next_++;
        // The sequence wraps round: with 3 names and first_ 2, step 2 shows name (2 + 2) % 3 = 1.
        // Name, box and fit are copied here because Start may replace them during the unlocked
        // read.
        const std::string name = names_[static_cast<std::size_t>(
            (first_ + step) % static_cast<std::int64_t>(names_.size()))];
        const int boxWidth = boxWidth_;
        const int boxHeight = boxHeight_;
        const bool fit = fit_;
        lock.unlock();
        TFrame frame;
        frame.Step = step;
        frame.FileName = name;
        frame.Error = reader_(name, fitter, boxWidth, boxHeight, fit, frame.Image);
        lock.lock();
        // A frame read for an earlier start, or for a step the screen has passed, is dropped.
        if (generation != generation_ || step < wanted_) {
            continue;
        }
        ready_.push_back(std::move(frame));
        // The callback runs without the mutex, so the thread it alerts can call Take at once.
        lock.unlock();
        if (onReady_) {
            onReady_();
        }
        lock.lock();
    }
}
