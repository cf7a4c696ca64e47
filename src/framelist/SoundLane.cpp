#include "framelist/SoundLane.h"

#include <algorithm>

#include "sound/MovieSound.h"

namespace {

int Positive(int v) {
    return std::max(v, 1);
}

} // namespace

void TSoundLane::Place(std::int64_t Offset, double Gain) {
    offset_ = Offset;
    gain_ = std::max(Gain, 0.0);
}

std::int64_t TSoundLane::SampleAt(std::int64_t X, int Zoom, std::int32_t Rate) const {
    if (peaks_ == nullptr) {
        return 0;
    }
    // Column X starts X / Zoom periods in: in periods of 1 / (Rate * Zoom) seconds, X of them.
    // Both ends rounded as the movie rounds, so period Offset starts at sample 0 exactly.
    const int rate = peaks_->Rate();
    return SampleAtPosition(X, Positive(Rate) * Positive(Zoom), rate) -
           SampleAtPosition(offset_, Positive(Rate), rate);
}

TLaneSpan TSoundLane::Span(int Zoom, std::int32_t Rate) const {
    if (peaks_ == nullptr || peaks_->Samples() == 0) {
        return {};
    }
    // Period Offset's column starts at sample 0; narrower columns than a sample before it may
    // round to it too. The column holding the last sample is estimated, then set right by the
    // rounding itself.
    std::int64_t from = offset_ * Positive(Zoom);
    while (SampleAt(from - 1, Zoom, Rate) >= 0) {
        --from;
    }
    const double perSample = static_cast<double>(Positive(Rate)) * Positive(Zoom) / peaks_->Rate();
    std::int64_t last =
        from + static_cast<std::int64_t>(static_cast<double>(peaks_->Samples() - 1) * perSample);
    const std::int64_t end = peaks_->Samples();
    while (last > from && SampleAt(last, Zoom, Rate) > end - 1) {
        --last;
    }
    while (SampleAt(last + 1, Zoom, Rate) <= end - 1) {
        ++last;
    }
    return {from, last + 1};
}

std::vector<TPeak> TSoundLane::Columns(std::int64_t X, int Count, int Zoom,
                                       std::int32_t Rate) const {
    std::vector<TPeak> out(static_cast<size_t>(std::max(Count, 0)));
    if (peaks_ == nullptr) {
        return out;
    }
    std::int64_t first = SampleAt(X, Zoom, Rate);
    for (size_t c = 0; c < out.size(); ++c) {
        const std::int64_t next = SampleAt(X + static_cast<std::int64_t>(c) + 1, Zoom, Rate);
        // A column shorter than a sample shows the sample it lies in.
        const TPeak p = peaks_->Samples(first, std::max(next, first + 1));
        out[c] = {std::clamp(static_cast<float>(p.Min * gain_), -1.0f, 1.0f),
                  std::clamp(static_cast<float>(p.Max * gain_), -1.0f, 1.0f)};
        first = next;
    }
    return out;
}
