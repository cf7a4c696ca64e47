#include "player/SoundClock.h"

#include <algorithm>

#include "sound/SoundOutput.h"

namespace {
// A device whose clock stands this long while time goes on is playing nothing (suspended, or
// lost without telling): the play goes on without it rather than stand with it.
constexpr int64_t StallMicroseconds = 1000000;
} // namespace

TSoundClock::TSoundClock(TPlayerClock& Fallback) : fallback_(Fallback) {
    // Until it follows a sound it reads as the fallback does.
    fallbackBase_ = fallback_.Now();
    base_ = fallbackBase_;
    now_ = fallbackBase_;
}

void TSoundClock::Follow(const TSoundOutput* Output, int Rate) {
    const int64_t now = Now();
    output_ = Output;
    rate_ = std::max(Rate, 1);
    base_ = now;
    fallbackBase_ = fallback_.Now();
    if (output_ != nullptr) {
        baseSample_ = output_->Played();
        lastPlayed_ = baseSample_;
        movedAt_ = fallbackBase_;
    }
}

void TSoundClock::Leave() {
    output_ = nullptr;
    base_ = now_;
    fallbackBase_ = fallback_.Now();
}

int64_t TSoundClock::Now() {
    if (output_ != nullptr) {
        const int64_t played = output_->Played();
        const int64_t fallback = fallback_.Now();
        if (played != lastPlayed_) {
            lastPlayed_ = played;
            movedAt_ = fallback;
        }
        // 64 bits hold the samples of days at any rate, times a million.
        now_ = std::max(now_, base_ + (played - baseSample_) * 1000000 / rate_);
        if (!output_->Failed() && output_->Running() && fallback - movedAt_ < StallMicroseconds) {
            return now_;
        }
        Leave(); // from what it played last
    }
    now_ = std::max(now_, base_ + fallback_.Now() - fallbackBase_);
    return now_;
}

void TSoundClock::SleepUntil(int64_t Time) {
    // The sound's time runs at the fallback's pace: wait out the difference there.
    const int64_t wait = Time - Now();
    if (wait > 0) {
        fallback_.SleepUntil(fallback_.Now() + wait);
    }
}
