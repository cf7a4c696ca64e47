// Jobs spread over worker threads, each worker with state of its own, and given back strictly
// in the order they were sent, so that a writer that must store them in order can take them one
// by one. Each worker takes the oldest job not yet taken; at most two jobs per worker (or as
// many as the caller says) are queued, being worked on or waiting to be given back (the caller
// keeps that bound), so memory does not depend on the number of jobs. A job is whatever the work
// fills in: its input and its result, a failure included, which comes back at its own turn.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// What Receive found.
enum class TOrderedTake {
    Taken, // the oldest job, done
    Busy,  // the oldest job is still worked on (only when not waiting)
    None,  // no job is queued
};

template <class TJob> class TOrderedWorkers {
public:
    // Does a job; a worker's own work keeps its state from job to job.
    using TWork = std::function<void(TJob& job)>;
    // Makes a worker's work; called once on each worker's thread.
    using TMakeWork = std::function<TWork()>;

    // workers 0: the calling thread does each job as it is sent. mostQueued 0: two a worker.
    TOrderedWorkers(int workers, TMakeWork make, int mostQueued = 0)
        : make_(std::move(make)),
          mostQueued_(std::max(mostQueued > 0 && workers > 0 ? mostQueued : 2 * workers, 1)) {
        for (int i = 0; i < workers; ++i) {
            threads_.emplace_back([this] { Run(); });
        }
    }

    // Stops the workers after the job each is on; the jobs left are dropped.
    ~TOrderedWorkers() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
    }
    TOrderedWorkers(const TOrderedWorkers&) = delete;
    TOrderedWorkers& operator=(const TOrderedWorkers&) = delete;

    // Queues the job (without workers, does it at once). The caller keeps at most MostQueued
    // jobs queued, receiving the oldest first.
    void Send(TJob job) {
        if (threads_.empty()) {
            if (!own_) {
                own_ = make_();
            }
            own_(job);
            jobs_.push_back({std::move(job), true});
            ++taken_;
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            jobs_.push_back({std::move(job), false});
        }
        changed_.notify_one();
    }

    // Moves the oldest job, once done, into out (waiting for it, or Busy when wait is false).
    TOrderedTake Receive(TJob& out, bool wait) {
        std::unique_lock<std::mutex> hold(lock_);
        if (jobs_.empty()) {
            return TOrderedTake::None;
        }
        if (wait) {
            changed_.wait(hold, [this] { return jobs_.front().done; });
        } else if (!jobs_.front().done) {
            return TOrderedTake::Busy;
        }
        out = std::move(jobs_.front().job);
        jobs_.pop_front();
        --taken_;
        return TOrderedTake::Taken;
    }

    // Jobs sent and not yet given back.
    int Queued() {
        std::lock_guard<std::mutex> hold(lock_);
        return static_cast<int>(jobs_.size());
    }
    int MostQueued() const { return mostQueued_; }

private:
    struct TEntry {
        TJob job;
        bool done = false;
    };

    void Run() {
        const TWork work = make_();
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [this] { return stop_ || taken_ < jobs_.size(); });
            if (stop_) {
                return;
            }
            TEntry& entry = jobs_[taken_++]; // stays in place: only done jobs leave the front
            hold.unlock();
            work(entry.job);
            hold.lock();
            entry.done = true;
            changed_.notify_all();
        }
    }

    const TMakeWork make_;
    const int mostQueued_;
    TWork own_; // the calling thread's, without workers
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<TEntry> jobs_; // oldest first; a worker's job stays in place while it works
    size_t taken_ = 0;        // jobs_ from the front that a worker took
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
