// The timing of a playing movie: which stream position is on screen at a clock time. A position
// counts periods of the stream's time base (one sample each); position P is on screen from
// TimeOf(P) until TimeOf(P + 1).
#pragma once

#include <cstdint>

class TPlaybackTimeline {
public:
    // Num/Den is the length of one position in seconds (dwScale/dwRate); a fraction that is not
    // positive counts as one second.
    TPlaybackTimeline(int Num, int Den);

    // From Time on, playback runs from Position.
    void Start(int64_t Position, int64_t Time);
    // The position on screen at Time (microseconds); the start position for times before the start.
    int64_t PositionAt(int64_t Time) const;
    // The first clock time at which Position is on screen; the start time for earlier positions.
    int64_t TimeOf(int64_t Position) const;

private:
    int64_t num_;
    int64_t den_;
    int64_t startPosition_ = 0;
    int64_t startTime_ = 0;
};
