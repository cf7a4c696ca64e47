/*
 * Converts between clock time, steps and frames of a looping play, and formats running times. The
 * constructor lays out one round as a table of starting periods; StepAt searches it to turn a time
 * into a step, and TimeOf goes the other way through PeriodOf. Nothing changes after construction,
 * so the queries may come in any order.
 */
#include "framelist/PlaySchedule.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::int64_t Micro = 1000000;

} // namespace

std::int64_t PlayedPeriods(std::int32_t Duration) {
    return Duration < 1 ? 1 : Duration;
}

std::int64_t TotalPeriods(const std::vector<std::int32_t>& Durations) {
    std::int64_t total = 0;
    for (std::int32_t d : Durations) {
        total += PlayedPeriods(d);
    }
    return total;
}

std::string RunningTimeText(std::int64_t Periods, int Fps) {
    const std::int64_t fps = Fps < 1 ? 1 : Fps;
    const std::int64_t periods = Periods < 0 ? 0 : Periods;
    // Tenths of a second, rounded; split so that no product overflows.
    const std::int64_t tenths = periods / fps * 10 + ((periods % fps) * 10 + fps / 2) / fps;
    // Taken from the rounded tenths, so a carry reaches the hour: 89999 periods at 25 fps are
    // 3599.96 seconds and show as 1:00:00.0.
    const std::int64_t seconds = tenths / 10;
    char text[64];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld",
                      static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60), static_cast<long long>(tenths % 10));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60), static_cast<long long>(tenths % 10));
    }
    return text;
}

std::string ListSummaryText(int Frames, std::int64_t Periods, int Fps) {
    return std::to_string(Frames) + (Frames == 1 ? " frame, " : " frames, ") +
           RunningTimeText(Periods, Fps) + " at " + std::to_string(Fps < 1 ? 1 : Fps) + " fps";
}

TPlaySchedule::TPlaySchedule(std::vector<std::int32_t> Durations, int Fps, int First,
                             std::int64_t StartTime)
    : durations_(std::move(Durations)), fps_(Fps < 1 ? 1 : Fps), startTime_(StartTime) {
    const int count = Count();
    // An empty list is handled apart, since clamp needs a lower bound that is not above the upper
    // one.
    first_ = count == 0 ? 0 : std::clamp(First, 0, count - 1);
    starts_.reserve(durations_.size());
    // Durations 2, 0, 3 with First 1 are played as 1, 3, 2 periods, giving starts 0, 1, 4 and a
    // round of 6.
    for (int k = 0; k < count; ++k) {
        starts_.push_back(round_);
        round_ += PlayedPeriods(durations_[static_cast<std::size_t>((first_ + k) % count)]);
    }
}

// Needs a list that is not empty and a Step of 0 or more. In the example above step 4 is one round
// plus start 1: period 7.
std::int64_t TPlaySchedule::PeriodOf(std::int64_t Step) const {
    const std::int64_t count = Count();
    const std::int64_t rounds = Step / count;
    return rounds * round_ + starts_[static_cast<std::size_t>(Step % count)];
}

std::int64_t TPlaySchedule::StepAt(std::int64_t Time) const {
    if (Empty() || Time <= startTime_) {
        return 0;
    }
    // The period on screen, split so that long plays at high rates cannot overflow.
    const std::int64_t elapsed = Time - startTime_;
    const std::int64_t period = elapsed / Micro * fps_ + elapsed % Micro * fps_ / Micro;
    // round_ is at least 1 here, as every frame counts for at least one period. In that example
    // period 10 is round 1 and 4 periods into it, which gives step 5. The search finds an entry
    // each time because starts_ begins with 0.
    const std::int64_t rounds = period / round_;
    const std::int64_t into = period % round_;
    // The last frame of this round that starts at or before the period.
    const auto at = std::upper_bound(starts_.begin(), starts_.end(), into) - starts_.begin() - 1;
    return rounds * Count() + at;
}

int TPlaySchedule::FrameOf(std::int64_t Step) const {
    if (Empty()) {
        return -1;
    }
    return static_cast<int>((first_ + Step % Count()) % Count());
}

std::int64_t TPlaySchedule::TimeOf(std::int64_t Step) const {
    if (Empty() || Step <= 0) {
        return startTime_;
    }
    // At 3 fps period 1 begins at 333333.3 microseconds; rounding up gives 333334, which StepAt
    // places in period 1, while 333333 would still be period 0.
    const std::int64_t period = PeriodOf(Step);
    // Rounded up, so a frame is never shown before its period begins.
    return startTime_ + period / fps_ * Micro + (period % fps_ * Micro + fps_ - 1) / fps_;
}
