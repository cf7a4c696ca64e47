// A build as the tests drive it: the work set field by field on the host, which is the build's
// sink too, and handed to the builder as a snapshot when a build starts.
#pragma once

#include <cstdint>
#include <vector>

#include "builder/AviBuilder.h"

class TTestBuild : public TBuildSink, public TBuildJob {
public:
    TTestBuild() = default;
    TTestBuild(const TTestBuild&) = delete;
    TTestBuild& operator=(const TTestBuild&) = delete;

    void BuildAVI() { Run(false); }
    void BuildAVICompressed() { Run(true); }
    void RequestStop() { builder_.RequestStop(); }
    bool Building() const { return builder_.Building(); }
    // The reader of the frame that gave the movie its format, during the build only.
    const TDIB* DIB() const { return builder_.Dib(); }

    std::vector<int32_t> durations; // by position; past the end a frame lasts one period
    int32_t FrameCount = 0;         // of the build that ran last, once it has returned

private:
    void Run(bool compressed) {
        TBuildJob job = *this;
        job.Durations = durations;
        struct TCount {
            TTestBuild& build;
            ~TCount() { build.FrameCount = build.builder_.FrameCount(); }
        } count{*this};
        if (compressed) {
            builder_.BuildAVICompressed(job);
        } else {
            builder_.BuildAVI(job);
        }
    }

    TAviBuilder builder_{*this};
};
