// The timing of a frame list played without a build: frame i stays on screen for its flip
// duration in frame periods, the list plays from a chosen entry to its end and round again
// from the first entry, and the summary the window shows of the whole list's running time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A duration below 1 is held for 1 period, so every frame of a play is seen.
std::int64_t PlayedPeriods(std::int32_t Duration);

// The periods of the first Count durations together, as PlayedPeriods counts each.
std::int64_t TotalPeriods(const std::vector<std::int32_t>& Durations);

// "1:03.5": Periods frame periods at Fps frames per second (below 1 counts as 1) in minutes,
// seconds and tenths, rounded to the nearest tenth; "1:02:03.5" from an hour on.
std::string RunningTimeText(std::int64_t Periods, int Fps);

// "212 frames, 1:03.5 at 8 fps" ("1 frame, ..." for one).
std::string ListSummaryText(int Frames, std::int64_t Periods, int Fps);

class TPlaySchedule {
public:
    // Durations: one per frame of the list, in order. Play starts with frame First (brought
    // into the list) at clock time StartTime, in microseconds.
    TPlaySchedule(std::vector<std::int32_t> Durations, int Fps, int First, std::int64_t StartTime);

    // Moves the start of the play to StartTime, in microseconds.
    void Restart(std::int64_t StartTime) { startTime_ = StartTime; }

    bool Empty() const { return durations_.empty(); }
    int Count() const { return static_cast<int>(durations_.size()); }

    // The step on screen at Time: 0 is the first frame shown, each change of frame one more,
    // counting on through the rounds; 0 before the start.
    std::int64_t StepAt(std::int64_t Time) const;
    // The index in the list of the frame that step shows.
    int FrameOf(std::int64_t Step) const;
    // The first clock time at which step is on screen.
    std::int64_t TimeOf(std::int64_t Step) const;

private:
    // Periods from the start of the play to the start of step.
    std::int64_t PeriodOf(std::int64_t Step) const;

    std::vector<std::int64_t> starts_; // period each frame starts at, counted from frame First
    std::vector<std::int32_t> durations_;
    std::int64_t round_ = 0; // periods of one round of the whole list
    std::int64_t fps_ = 1;
    int first_ = 0;
    std::int64_t startTime_ = 0;
};
