// A sound output for tests: it records every sample written to it, start by start, and its
// clock (Played) moves only when the test moves it, so a play's sound and its frames are checked
// without a device and without waiting.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "sound/SoundOutput.h"

class TRecordingSoundOutput : public TSoundOutput {
public:
    // What one Start was given until its Stop (or the next Start).
    struct TTake {
        int Rate = 0;
        int Channels = 0;
        std::vector<float> Samples; // interleaved
        bool Stopped = false;
        int64_t Frames() const { return Channels > 0 ? int64_t(Samples.size()) / Channels : 0; }
    };

    // false: a machine with no audio device, which refuses every Start.
    bool HasDevice = true;
    // Samples queued (written, not yet played) at most; Room is what is left of it.
    int Capacity = std::numeric_limits<int>::max();

    bool Start(int Rate, int Channels) override {
        Stop();
        ++Starts;
        if (!HasDevice || Rate <= 0 || Channels <= 0) {
            return false;
        }
        Takes.push_back({Rate, Channels, {}, false});
        running_ = true;
        played_ = 0;
        written_ = 0;
        failed_ = false;
        return true;
    }
    void Stop() override {
        if (running_) {
            Takes.back().Stopped = true;
        }
        running_ = false;
    }
    bool Running() const override { return running_; }
    int Room() const override {
        if (!running_) {
            return 0;
        }
        return static_cast<int>(std::max<int64_t>(0, Capacity - (written_ - played_)));
    }
    int Write(const float* Samples, int Count) override {
        const int count = std::min(Count, Room());
        if (count <= 0) {
            return 0;
        }
        TTake& take = Takes.back();
        take.Samples.insert(take.Samples.end(), Samples, Samples + int64_t(count) * take.Channels);
        written_ += count;
        return count;
    }
    int64_t Played() const override { return played_; }
    bool Failed() const override { return failed_; }

    // Moves the clock to Samples heard since Start, never past what was written.
    void SetPlayed(int64_t Samples) { played_ = std::clamp(Samples, played_, written_); }
    void Advance(int64_t Samples) { SetPlayed(played_ + Samples); }
    // The device goes away: the clock stands still from now on.
    void Fail() { failed_ = true; }
    int64_t Written() const { return written_; }

    int Starts = 0; // Start calls, those refused included
    std::vector<TTake> Takes;

private:
    bool running_ = false;
    bool failed_ = false;
    int64_t played_ = 0;
    int64_t written_ = 0;
};
