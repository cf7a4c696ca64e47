// Small pictures of the list's frames, made on worker threads of their own and kept for the
// files asked for most recently, so drawing the list never waits on a disk: Find answers at
// once with what is there and queues the rest. Widget-free; the ready call comes from the
// worker.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "display/Surface.h"

class TThumbnailCache {
public:
    // Makes the thumbnail of a file, fitted into the box: an empty surface when it cannot.
    using TReader = std::function<TSurface(const std::string& FileName, int Width, int Height)>;

    // Thumbnails fit into Width x Height pixels; at most Capacity are kept, the least recently
    // asked for going first. OnReady runs on a worker after each thumbnail is made. Threads:
    // how many workers make them at once (at least 1).
    TThumbnailCache(int Width, int Height, std::size_t Capacity, std::function<void()> OnReady,
                    TReader Reader = {}, int Threads = 1);
    ~TThumbnailCache();
    TThumbnailCache(const TThumbnailCache&) = delete;
    TThumbnailCache& operator=(const TThumbnailCache&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The thumbnail of FileName when it has been made (empty when the file gives none), or
    // nullptr while it is being made; then it is queued ahead of every earlier request, so
    // the entries on screen come first. Never waits for the worker.
    std::shared_ptr<const TSurface> Find(const std::string& FileName);

    // Forgets every thumbnail and request (a file may have changed).
    void Clear();

    // How many requests wait (for tests and benchmarks).
    std::size_t Pending();

    // Workers for the window: one a core, up to four, so that a screen of large photographs
    // fills in about as fast as the machine can decode them.
    static int WindowThreads();

    // The reader the program uses: the frame file, scaled down to fit the box.
    static TSurface ReadThumbnail(const std::string& FileName, int Width, int Height);

private:
    void Run();

    struct TEntry {
        std::shared_ptr<const TSurface> Image;
        std::list<std::string>::iterator Use;
    };

    const int width_;
    const int height_;
    const std::size_t capacity_;
    std::function<void()> onReady_;
    TReader reader_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::uint64_t generation_ = 0;
    std::unordered_map<std::string, TEntry> made_;
    std::list<std::string> uses_;      // made thumbnails, most recently asked for first
    std::deque<std::string> requests_; // newest first
    // The files the workers read now, each with the generation it was asked for in.
    std::vector<std::pair<std::uint64_t, std::string>> making_;
    std::vector<std::thread> workers_;
};
