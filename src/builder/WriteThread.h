// The writing of a build off the thread that runs it, for a host whose thread should only show
// progress and messages (a window's). Each write is handed to the build's own thread, and the
// build waits for it, letting the host's message loop run meanwhile, so the writes keep their
// order and each ends before the frame after it is taken: the messages, the stop after the
// current frame and the file's end stay those of a build that writes itself.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "builder/KeptMessages.h"
#include "common/Exceptions.h"

// Passes messages on to the build's host, or, while a write runs on the write thread, keeps
// them to be shown, in their order, once it has ended.
class TWriteMessages : public TMessageSink {
public:
    explicit TWriteMessages(TMessageSink& host) : host_(host) {}
    void ShowMessage(const std::string& text) override;
    void ShowNote(const std::string& text) override;
    // From now on messages are kept; Flush shows them and passes them on again.
    void Keep();
    void Flush();

private:
    TMessageSink& host_;
    bool keep_ = false;
    std::vector<TPipelineMessage> kept_;
};

class TWriteThread {
public:
    TWriteThread();
    ~TWriteThread(); // after the write it is on
    TWriteThread(const TWriteThread&) = delete;
    TWriteThread& operator=(const TWriteThread&) = delete;

    // Runs write on the thread and returns when it has ended, calling idle every few
    // milliseconds meanwhile; what write raises is raised here.
    void Run(const std::function<void()>& write, const std::function<void()>& idle);
    // The same in two steps, so that the caller works meanwhile: Start hands a job over (the
    // one before must have been waited for), Wait waits for it as Run does.
    void Start(std::function<void()> job);
    void Wait(const std::function<void()>& idle);

private:
    void Work();

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> job_; // the job asked for, until it has ended
    bool asked_ = false;
    bool done_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};
