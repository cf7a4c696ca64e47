// The host of a build run from the command line: progress on stderr (a progress bar on a
// terminal, plain lines otherwise, nothing when quiet), every message on stderr, and flip
// durations from the command line.
#pragma once

#include <chrono>
#include <cstdio>
#include <vector>

#include "builder/AviBuilder.h"

class TBatchBuilder : public TAviBuilder {
public:
    TBatchBuilder(FILE* err, bool terminal, bool quiet, std::vector<int32_t> durations,
                  int32_t duration);

    void ShowProgress(const std::string& Text, int Frame, int Count) override;
    void ShowMessage(const std::string& Text) override;
    // A note goes to stderr unless quiet, and is not counted as a message.
    void ShowNote(const std::string& Text) override;
    int32_t FlipDuration(int Index) override;

    // Ends a progress bar that is on screen, so that the next text starts on a line of its own.
    void EndProgress();
    // Messages shown so far.
    int Messages() const { return messages_; }
    // The last frame shown in the progress (1-based), 0 before the first.
    int LastFrame() const { return lastFrame_; }

    // Set from a signal handler: the build stops after the frame it is on.
    static volatile int StopSignal;

private:
    FILE* err_;
    bool terminal_;
    bool quiet_;
    std::vector<int32_t> durations_;
    int32_t duration_;
    int messages_ = 0;
    int lastFrame_ = 0;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
};
