/*
 * Serves thumbnails from memory and has absent ones made on worker threads. Find either returns a
 * made picture or puts the name at the front of requests_; a worker takes it from there, notes it
 * in making_ while it reads, then stores the result in made_ and calls onReady_. One mutex guards
 * these containers, uses_, quit_ and generation_, and it is let go while a file is read or the
 * callback runs. Clear raises generation_, which is how a worker learns that its result is out of
 * date.
 */
#include "display/ThumbnailCache.h"

#include <algorithm>

#include "common/Cores.h"
#include "display/FrameBox.h"

namespace {
// Requests beyond this many are the oldest, for entries long scrolled past: dropped, and asked
// for again should they come back on screen.
constexpr std::size_t MaxRequests = 512;
} // namespace

TThumbnailCache::TThumbnailCache(int Width, int Height, std::size_t Capacity,
                                 std::function<void()> OnReady, TReader Reader, int Threads)
    : width_(std::max(Width, 1)), height_(std::max(Height, 1)),
      capacity_(std::max<std::size_t>(Capacity, 1)), onReady_(std::move(OnReady)),
      reader_(Reader ? std::move(Reader) : TReader(&TThumbnailCache::ReadThumbnail)) {
    // Workers start in the body, once reader_, onReady_ and the sizes are set, since Run relies on
    // them.
    for (int i = 0; i < std::max(Threads, 1); ++i) {
        workers_.emplace_back([this] { Run(); });
    }
}

TThumbnailCache::~TThumbnailCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // A worker inside reader_ finishes that picture, and may call onReady_ once more, before it
    // sees quit_; whatever onReady_ uses must outlive this join.
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

int TThumbnailCache::WindowThreads() {
    return std::clamp(UsableCores(), 1, 4);
}

TSurface TThumbnailCache::ReadThumbnail(const std::string& FileName, int Width, int Height) {
    // One fitter per thread: a decoder keeps state between pictures.
    thread_local TFrameBox fitter;
    TSurface surface;
    if (!ReadFrameFile(FileName, fitter, Width, Height, true, surface).empty()) {
        surface.SetSize(0, 0);
    }
    return surface;
}

std::shared_ptr<const TSurface> TThumbnailCache::Find(const std::string& FileName) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto made = made_.find(FileName);
        if (made != made_.end()) {
            // Splicing moves the list node without invalidating iterators, so the stored Use stays
            // right.
            uses_.splice(uses_.begin(), uses_, made->second.Use);
            return made->second.Image;
        }
        const std::pair<std::uint64_t, std::string> making{generation_, FileName};
        // Matching the generation as well lets a file whose read began before Clear be queued
        // again.
        if (std::find(making_.begin(), making_.end(), making) != making_.end()) {
            return nullptr;
        }
        const auto asked = std::find(requests_.begin(), requests_.end(), FileName);
        if (asked != requests_.end()) {
            requests_.erase(asked);
        }
        requests_.push_front(FileName);
        if (requests_.size() > MaxRequests) {
            requests_.pop_back();
        }
    }
    wake_.notify_all();
    return nullptr;
}

void TThumbnailCache::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    made_.clear();
    uses_.clear();
    requests_.clear();
    // Reads under way are dropped when they end (their generation has gone), so their files
    // are asked for anew.
}

std::size_t TThumbnailCache::Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto current = std::count_if(making_.begin(), making_.end(),
                                       [this](const auto& m) { return m.first == generation_; });
    return requests_.size() + static_cast<std::size_t>(current);
}

void TThumbnailCache::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !requests_.empty(); });
        if (quit_) {
            return;
        }
        const std::string name = requests_.front();
        requests_.pop_front();
        const std::uint64_t generation = generation_;
        making_.emplace_back(generation, name);
        lock.unlock();
        auto image = std::make_shared<const TSurface>(reader_(name, width_, height_));
        lock.lock();
        making_.erase(std::find(making_.begin(), making_.end(), std::make_pair(generation, name)));
        if (generation != generation_) {
            continue; // cleared meanwhile: the file may have changed
        }
        if (made_.count(name) == 0) {
            uses_.push_front(name);
            made_[name] = {std::move(image), uses_.begin()};
            while (made_.size() > capacity_) {
                // The name is read from uses_.back(), so the entry goes before its list node. With
                // a capacity of at least 1, the picture just put at the front stays.
                made_.erase(uses_.back());
                uses_.pop_back();
            }
        }
        // onReady_ runs unlocked so that it may call Find, which takes the same mutex.
        lock.unlock();
        if (onReady_) {
            onReady_();
        }
        lock.lock();
    }
}
