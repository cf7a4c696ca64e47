#include "player/PlaybackTimeline.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {
constexpr int64_t MicrosecondsPerSecond = 1000000;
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
    // av_rescale_rnd keeps the product exact in 128 bits, so long runs cannot overflow.
    return startPosition_ +
           av_rescale_rnd(Time - startTime_, den_, num_ * MicrosecondsPerSecond, AV_ROUND_DOWN);
}

int64_t TPlaybackTimeline::TimeOf(int64_t Position) const {
    if (Position <= startPosition_) {
        return startTime_;
    }
    return startTime_ + av_rescale_rnd(Position - startPosition_, num_ * MicrosecondsPerSecond,
                                       den_, AV_ROUND_UP);
}
