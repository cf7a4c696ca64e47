// TSoundLane: where a soundtrack's samples fall on the timeline, without widgets. The timeline
// puts period p at x = p * zoom, as its cells stand; the sound's first sample plays at the start
// of period Offset (below 0 the movie starts inside the sound), the sample the movie plays there.
// Each pixel column shows the peak of the samples played while it lasts, so a loud part stands
// under the frames shown while it is heard. The sound keeps its time when holds change: the
// frames move over it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/SoundPeaks.h"

struct TLaneSpan {
    std::int64_t From = 0; // the first column with a sample of the sound
    std::int64_t To = 0;   // the column after the last
    bool Empty() const { return To <= From; }
    bool operator==(const TLaneSpan&) const = default;
};

class TSoundLane {
public:
    // The peaks to draw; nullptr while there are none (not read yet, or unreadable).
    void SetPeaks(std::shared_ptr<const TSoundPeaks> Peaks) { peaks_ = std::move(Peaks); }
    const std::shared_ptr<const TSoundPeaks>& Peaks() const { return peaks_; }
    // Where the sound starts, in periods, and the factor on its samples (as the movie has them).
    void Place(std::int64_t Offset, double Gain);
    std::int64_t Offset() const { return offset_; }
    double Gain() const { return gain_; }

    // The sample of the sound's file that plays as column X starts, at Zoom pixels per period
    // and Rate frames a second; below 0 before the sound's start.
    std::int64_t SampleAt(std::int64_t X, int Zoom, std::int32_t Rate) const;
    // The columns the sound covers; empty without peaks.
    TLaneSpan Span(int Zoom, std::int32_t Rate) const;
    // The peaks of Count columns from X on, the gain applied (clipped to -1..1); silent (0, 0)
    // outside the sound and without peaks.
    std::vector<TPeak> Columns(std::int64_t X, int Count, int Zoom, std::int32_t Rate) const;

private:
    std::shared_ptr<const TSoundPeaks> peaks_;
    std::int64_t offset_ = 0;
    double gain_ = 1;
};
