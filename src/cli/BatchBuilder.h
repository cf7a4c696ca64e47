// The sink of a build run from the command line: progress on stderr (a progress bar on a
// terminal, plain lines otherwise, nothing when quiet), every message on stderr; a stop signal
// ends the build after the frame it is on.
#pragma once

#include <chrono>
#include <cstdio>

#include "builder/AviBuilder.h"

class TBatchBuilder : public TBuildSink {
public:
    TBatchBuilder(FILE* err, bool terminal, bool quiet);

    // The build, with this as its sink (AviBuilder.h).
    void BuildAVI(const TBuildJob& job) { builder_.BuildAVI(job); }
    void BuildAVICompressed(const TBuildJob& job) { builder_.BuildAVICompressed(job); }
    // The position the movie built last ends at (AviBuilder.h).
    int64_t MovieEnd() const { return builder_.MovieEnd(); }

    void ShowProgress(const std::string& Text, int Frame, int Count) override;
    void ShowMessage(const std::string& Text) override;
    // A note goes to stderr unless quiet, and is not counted as a message.
    void ShowNote(const std::string& Text) override;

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
    TAviBuilder builder_{*this};
    int messages_ = 0;
    int lastFrame_ = 0;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
};
