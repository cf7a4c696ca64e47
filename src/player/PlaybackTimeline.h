// The timing of a playing movie: which stream position is on screen at a clock time. A position
// counts periods of the stream's time base (one sample each); position P is on screen from
// TimeOf(P) until TimeOf(P + 1).
//
// Positions come from the file, so any value may arrive: every result is held at the ends of
// the 64-bit range instead of overflowing, and a time too late to count is INT64_MAX (never).
#pragma once

#include <cstdint>

class TPlaybackTimeline {
public:
    // The longest stretch of a movie the player plays, in microseconds (about 146,000 years):
    // a clock time of that age plus a stretch this long still fits in 64 bits.
    static constexpr int64_t MaxSpan = INT64_MAX / 2;

    // Num/Den is the length of one position in seconds (dwScale/dwRate); a fraction that is not
    // positive counts as one second.
    TPlaybackTimeline(int Num, int Den);

    // From Time on, playback runs from Position.
    void Start(int64_t Position, int64_t Time);
    // The position on screen at Time (microseconds); the start position for times before the start.
    int64_t PositionAt(int64_t Time) const;
    // The first clock time at which Position is on screen; the start time for earlier positions.
    int64_t TimeOf(int64_t Position) const;

    // Whether the positions From to To (From <= To) lie within MaxSpan of each other at Num/Den
    // (as the constructor takes it), so that a movie spanning them can be played.
    static bool Playable(int Num, int Den, int64_t From, int64_t To);

private:
    int64_t num_;
    int64_t den_;
    int64_t startPosition_ = 0;
    int64_t startTime_ = 0;
};

// A + B and A - B, held at INT64_MIN or INT64_MAX where the exact result lies beyond them.
int64_t SaturatingAdd(int64_t A, int64_t B);
int64_t SaturatingSubtract(int64_t A, int64_t B);
