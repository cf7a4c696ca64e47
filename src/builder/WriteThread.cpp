/*
 * Runs one job at a time on a thread that lives as long as its object, and holds messages back to
 * replay them in order. Start posts the job under lock_, Work runs it unlocked, and Wait collects
 * its end or its exception, all woken through changed_. A job is pending or running while asked_
 * is true and done_ false; done_ then stays true until the next Start, so Work does not run the
 * same job twice.
 */
#include "builder/WriteThread.h"

#include <chrono>
#include <utility>

void TWriteMessages::ShowMessage(const std::string& text) {
    if (keep_) {
        kept_.push_back({false, text});
    } else {
        host_.ShowMessage(text);
    }
}

void TWriteMessages::ShowNote(const std::string& text) {
    if (keep_) {
        kept_.push_back({true, text});
    } else {
        host_.ShowNote(text);
    }
}

void TWriteMessages::Keep() {
    keep_ = true;
}

void TWriteMessages::Flush() {
    keep_ = false;
    std::vector<TPipelineMessage> kept;
    // Swapped out before showing, so that a message sent here meanwhile goes straight to the host
    // and leaves the list being walked alone.
    kept.swap(kept_);
    ShowMessages(host_, kept);
}

TWriteThread::TWriteThread() : thread_([this] { Work(); }) {}

TWriteThread::~TWriteThread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TWriteThread::Run(const std::function<void()>& write, const std::function<void()>& idle) {
    Start(write);
    Wait(idle);
}

// If a job were still running here, its end would set done_ for the new one, which would then not
// run.
void TWriteThread::Start(std::function<void()> job) {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = std::move(job);
    asked_ = true;
    done_ = false;
    error_ = nullptr;
    changed_.notify_all();
}

void TWriteThread::Wait(const std::function<void()>& idle) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!asked_) {
        return;
    }
    while (!done_) {
        if (changed_.wait_for(hold, std::chrono::milliseconds(15)) == std::cv_status::timeout &&
            !done_ && idle) {
            // Unlocked for idle, because Work needs lock_ to report the job's end.
            hold.unlock();
            idle();
            hold.lock();
        }
    }
    asked_ = false;
    job_ = nullptr;
    const std::exception_ptr error = std::exchange(error_, nullptr);
    hold.unlock();
    if (error) {
        std::rethrow_exception(error);
    }
}

void TWriteThread::Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || (asked_ && !done_); });
        if (stop_) {
            return;
        }
        const std::function<void()> job = job_;
        hold.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        hold.lock();
        error_ = error;
        done_ = true;
        changed_.notify_all();
    }
}
