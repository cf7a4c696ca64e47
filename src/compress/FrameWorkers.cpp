#include "compress/FrameWorkers.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

TFrameWorkers::TFrameWorkers(int workers, TMakeWork make)
    : make_(std::move(make)), mostQueued_(std::max(2 * workers, 1)) {
    for (int i = 0; i < workers; ++i) {
        threads_.emplace_back([this] { Run(); });
    }
}

TFrameWorkers::~TFrameWorkers() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    for (TJob& job : jobs_) {
        Free(job);
    }
}

void TFrameWorkers::Free(TJob& job) {
    av_frame_free(&job.frame);
    for (AVFrame*& f : job.out) {
        av_frame_free(&f);
    }
    job.out.clear();
}

void TFrameWorkers::Run() {
    const TWork work = make_();
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || taken_ < jobs_.size(); });
        if (stop_) {
            return;
        }
        TJob& job = jobs_[taken_++]; // stays in place: only done jobs leave the front
        hold.unlock();
        std::vector<AVFrame*> out;
        const int r = work(job.frame, out);
        hold.lock();
        av_frame_free(&job.frame);
        job.out = std::move(out);
        job.error = r < 0 ? r : 0;
        job.done = true;
        changed_.notify_all();
    }
}

int TFrameWorkers::Send(AVFrame* frame) {
    if (threads_.empty()) {
        if (!own_) {
            own_ = make_();
        }
        TJob job;
        const int r = own_(frame, job.out);
        job.error = r < 0 ? r : 0;
        job.done = true;
        jobs_.push_back(std::move(job));
        ++taken_;
        return 0;
    }
    AVFrame* queued = av_frame_clone(frame);
    if (queued == nullptr) {
        return AVERROR(ENOMEM);
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        TJob job;
        job.frame = queued;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_one();
    return 0;
}

int TFrameWorkers::Receive(std::vector<AVFrame*>& out, bool wait) {
    std::unique_lock<std::mutex> hold(lock_);
    if (jobs_.empty()) {
        return AVERROR_EOF;
    }
    if (wait) {
        changed_.wait(hold, [this] { return jobs_.front().done; });
    } else if (!jobs_.front().done) {
        return AVERROR(EAGAIN);
    }
    TJob& job = jobs_.front();
    const int error = job.error;
    if (error == 0) {
        out.insert(out.end(), job.out.begin(), job.out.end());
        job.out.clear();
    }
    Free(job);
    jobs_.pop_front();
    --taken_;
    return error;
}

int TFrameWorkers::Queued() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(jobs_.size());
}
