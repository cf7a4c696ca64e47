/*
 * Translates between clock microseconds and stream positions, both counted from the pair that
 * Start stores. PositionAt rounds down and TimeOf rounds up, so the clock time TimeOf gives for a
 * position never maps back to an earlier one. Differences, sums and the scaling between them all
 * stop at the 64-bit limits, which lets Playable detect a span that is too long by a plain
 * comparison.
 */
#include "player/PlaybackTimeline.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

constexpr int64_t MicrosecondsPerSecond = 1000000;

// Count * Mul / Div for Count >= 0 and positive Mul and Div, exact in 128 bits; INT64_MAX when
// the result does not fit (av_rescale_rnd then answers INT64_MIN).
int64_t Rescale(int64_t Count, int64_t Mul, int64_t Div, AVRounding Rounding) {
    const int64_t result = av_rescale_rnd(Count, Mul, Div, Rounding);
    return result < 0 ? INT64_MAX : result;
}

} // namespace

int64_t SaturatingAdd(int64_t A, int64_t B) {
    if (B > 0 && A > INT64_MAX - B) {
        return INT64_MAX;
    }
    if (B < 0 && A < INT64_MIN - B) {
        return INT64_MIN;
    }
    return A + B;
}

int64_t SaturatingSubtract(int64_t A, int64_t B) {
    // B is not negated and handed to SaturatingAdd, because -INT64_MIN does not fit. INT64_MAX + B
    // cannot overflow while B is negative.
    if (B < 0 && A > INT64_MAX + B) {
        return INT64_MAX;
    }
    if (B > 0 && A < INT64_MIN + B) {
        return INT64_MIN;
    }
    return A - B;
}

TPlaybackTimeline::TPlaybackTimeline(int Num, int Den) : num_(Num), den_(Den) {
    if (Num <= 0 || Den <= 0) {
        num_ = 1;
        den_ = 1;
    }
}

void TPlaybackTimeline::Start(int64_t Position, int64_t Time) {
    startPosition_ = Position;
    startTime_ = Time;
}

int64_t TPlaybackTimeline::PositionAt(int64_t Time) const {
    if (Time <= startTime_) {
        return startPosition_;
    }
    const int64_t elapsed = SaturatingSubtract(Time, startTime_);
    return SaturatingAdd(startPosition_,
                         Rescale(elapsed, den_, num_ * MicrosecondsPerSecond, AV_ROUND_DOWN));
}

int64_t TPlaybackTimeline::TimeOf(int64_t Position) const {
    if (Position <= startPosition_) {
        return startTime_;
    }
    // At 1/3 second a position, position 1 starts at 333334, rounded up from 333333.3; at 333333
    // PositionAt still gives 0.
    const int64_t positions = SaturatingSubtract(Position, startPosition_);
    return SaturatingAdd(startTime_,
                         Rescale(positions, num_ * MicrosecondsPerSecond, den_, AV_ROUND_UP));
}

bool TPlaybackTimeline::Playable(int Num, int Den, int64_t From, int64_t To) {
    const int64_t positions = SaturatingSubtract(To, From);
    if (positions == INT64_MAX) {
        return false; // more positions than 64 bits count
    }
    TPlaybackTimeline timeline(Num, Den);
    return timeline.TimeOf(positions) <= MaxSpan;
}
