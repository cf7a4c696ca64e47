/*
 * Serves thumbnails from memory and has one worker thread make those not there yet. Find returns a
 * made picture or puts the name at the front of requests_ and wakes Run, which reads the file,
 * stores the result in made_ and uses_, and calls onReady_ so the owner can ask again. The mutex
 * guards all this shared state but is released during the read and the callback.
 */
#include "display/ThumbnailCache.h"

#include <algorithm>

#include "display/FrameBox.h"

namespace {
// Requests beyond this many are the oldest, for entries long scrolled past: dropped, and asked
// for again should they come back on screen.
constexpr std::size_t MaxRequests = 512;
} // namespace

// A capacity of at least 1 keeps Run from evicting the picture it has just stored. The thread
// starts last, when the members it uses are built.
TThumbnailCache::TThumbnailCache(int Width, int Height, std::size_t Capacity,
                                 std::function<void()> OnReady, TReader Reader)
    : width_(std::max(Width, 1)), height_(std::max(Height, 1)),
      capacity_(std::max<std::size_t>(Capacity, 1)), onReady_(std::move(OnReady)),
      reader_(Reader ? std::move(Reader) : TReader(&TThumbnailCache::ReadThumbnail)),
      worker_([this] { Run(); }) {}

TThumbnailCache::~TThumbnailCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // Waits for a read under way to finish; requests still queued are abandoned.
    worker_.join();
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
            // Moves the name to the front without copying it, so the iterator kept in the entry
            // stays valid.
            uses_.splice(uses_.begin(), uses_, made->second.Use);
            return made->second.Image;
        }
        if (making_ && *making_ == FileName) {
            return nullptr;
        }
        const auto asked = std::find(requests_.begin(), requests_.end(), FileName);
        // Asking again moves the request to the front instead of queueing the name twice.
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
    // Tells Run, by a changed number, that the read it has under way is stale.
    ++generation_;
    made_.clear();
    uses_.clear();
    requests_.clear();
    // A read under way is dropped when it ends, so the file is asked for anew.
    making_.reset();
}

std::size_t TThumbnailCache::Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size() + (making_ ? 1 : 0);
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
        making_ = name;
        const std::uint64_t generation = generation_;
        lock.unlock();
        // Read without the lock, so Find can answer while the disk is slow.
        auto image = std::make_shared<const TSurface>(reader_(name, width_, height_));
        lock.lock();
        making_.reset();
        if (generation != generation_) {
            continue; // cleared meanwhile: the file may have changed
        }
        if (made_.count(name) == 0) {
            uses_.push_front(name);
            made_[name] = {std::move(image), uses_.begin()};
            // made_ and uses_ hold the same names, so both lose the one asked for longest ago.
            while (made_.size() > capacity_) {
                made_.erase(uses_.back());
                uses_.pop_back();
            }
        }
        // The callback may call Find, which locks the same mutex; calling it with the lock held
        // would deadlock.
        lock.unlock();
        if (onReady_) {
            onReady_();
        }
        lock.lock();
    }
}
