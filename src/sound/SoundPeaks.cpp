/*
 * Builds a pyramid of lowest and highest sample values and answers range queries from it. Read
 * decodes the sound and fills levels_ from the finest level up; the queries only read it. Samples
 * and Columns turn sample numbers or seconds into a range of finest blocks clipped to the sound,
 * and Span merges that range. A peak of {1, -1}, with its lowest above its highest, means that
 * nothing has been merged yet, and Span turns it into silence.
 */
#include "sound/SoundPeaks.h"

#include <algorithm>
#include <cmath>

#include "sound/SoundFile.h"

namespace {

constexpr int64_t Fan = 4;                       // blocks of one level in a block of the next
constexpr int64_t MostFinest = int64_t{1} << 22; // about 32 MiB at the finest level

TPeak Merge(TPeak a, const TPeak& b) {
    a.Min = std::min(a.Min, b.Min);
    a.Max = std::max(a.Max, b.Max);
    return a;
}

} // namespace

TSoundPeaks TSoundPeaks::Read(const std::string& fileName, const std::atomic<bool>* stop) {
    TSoundFile file(fileName);
    TSoundPeaks peaks;
    peaks.rate_ = file.Rate();
    // Convert takes at most 8 channels.
    const int channels = std::min(file.Channels(), 8);
    file.Convert(peaks.rate_, channels, 1.0);
    // Blocks of 64 samples (about 1.5 ms at 44.1 kHz), longer for long sounds.
    const double seconds = std::max(file.EstimatedSeconds(), 0.0);
    const double expected = seconds * peaks.rate_;
    // Keeps the finest level near MostFinest entries: three hours at 44100 Hz are 476280000
    // samples, divided by 4194304 that is 113.6, so a block holds 114. An unknown length counts as
    // 0 seconds and gives 64.
    peaks.block_ = static_cast<int>(std::max<double>(64, std::ceil(expected / MostFinest)));
    std::vector<float> buffer(static_cast<size_t>(peaks.block_) * channels * 64);
    std::vector<TPeak> finest;
    finest.reserve(static_cast<size_t>(expected / peaks.block_) + 1);
    TPeak current{1, -1};
    int inBlock = 0;
    for (;;) {
        const int n = file.Read(buffer.data(), peaks.block_ * 64);
        for (int i = 0; i < n; ++i) {
            const float* v = buffer.data() + static_cast<size_t>(i) * channels;
            for (int c = 0; c < channels; ++c) {
                current.Min = std::min(current.Min, v[c]);
                current.Max = std::max(current.Max, v[c]);
            }
            if (++inBlock == peaks.block_) {
                finest.push_back(current);
                current = {1, -1};
                inBlock = 0;
            }
        }
        peaks.samples_ += n;
        // The flag is tested after the samples are merged and counted, so samples_ and the blocks
        // agree even when the read is cut short.
        if (n == 0 || (stop != nullptr && stop->load(std::memory_order_relaxed))) {
            break;
        }
    }
    if (inBlock > 0) {
        finest.push_back(current);
    }
    peaks.levels_.push_back(std::move(finest));
    // Sizes round up, so 10 blocks give levels of 3 and then 1; an empty sound keeps one empty
    // level. The reference below points into levels_ and may dangle after push_back, so level is
    // completed first.
    while (peaks.levels_.back().size() > 1) {
        const std::vector<TPeak>& below = peaks.levels_.back();
        std::vector<TPeak> level((below.size() + Fan - 1) / Fan, TPeak{1, -1});
        for (size_t i = 0; i < below.size(); ++i) {
            level[i / Fan] = Merge(level[i / Fan], below[i]);
        }
        peaks.levels_.push_back(std::move(level));
    }
    return peaks;
}

// With 20 blocks, Span(3, 18) gets up = 1 and down = 4: it merges blocks 3, 16 and 17 here, then
// blocks 1 to 3 of the next level, six peaks instead of fifteen.
TPeak TSoundPeaks::Span(int64_t first, int64_t last) const {
    TPeak peak{1, -1};
    // Climb while whole blocks of the next level fit, take the middle there, the edges below.
    size_t level = 0;
    int64_t a = first;
    int64_t b = last;
    while (a < b) {
        const std::vector<TPeak>& blocks = levels_[level];
        const int64_t up = (a + Fan - 1) / Fan;
        const int64_t down = b / Fan;
        if (level + 1 >= levels_.size() || up >= down) {
            for (int64_t i = a; i < b && i < static_cast<int64_t>(blocks.size()); ++i) {
                peak = Merge(peak, blocks[static_cast<size_t>(i)]);
            }
            break;
        }
        for (int64_t i = a; i < up * Fan; ++i) {
            peak = Merge(peak, blocks[static_cast<size_t>(i)]);
        }
        for (int64_t i = down * Fan; i < b && i < static_cast<int64_t>(blocks.size()); ++i) {
            peak = Merge(peak, blocks[static_cast<size_t>(i)]);
        }
        a = up;
        b = down;
        ++level;
    }
    return peak.Min > peak.Max ? TPeak{} : peak;
}

TPeak TSoundPeaks::Samples(int64_t first, int64_t end) const {
    if (levels_.empty() || first >= samples_ || end <= 0 || end <= first) {
        return {};
    }
    const int64_t blocks = static_cast<int64_t>(levels_[0].size());
    // Rounds outward to whole blocks: with blocks of 64, samples 100 to 199 become blocks 1 to 3.
    // Limiting end to samples_ before adding keeps a huge end from overflowing.
    first = std::max<int64_t>(first, 0) / block_;
    end = std::min<int64_t>((std::min(end, samples_) + block_ - 1) / block_, blocks);
    return Span(first, end);
}

std::vector<TPeak> TSoundPeaks::Columns(double from, double to, int columns) const {
    std::vector<TPeak> out(static_cast<size_t>(std::max(columns, 0)));
    if (columns <= 0 || !(to > from) || levels_.empty() || levels_[0].empty()) {
        return out;
    }
    const double blocksPerSecond = static_cast<double>(rate_) / block_;
    const int64_t blocks = static_cast<int64_t>(levels_[0].size());
    for (int c = 0; c < columns; ++c) {
        const double t0 = from + (to - from) * c / columns;
        const double t1 = from + (to - from) * (c + 1) / columns;
        // Without this, the clamping below would give such a column block 0.
        if (t1 <= 0) {
            continue; // before the sound starts
        }
        int64_t first = static_cast<int64_t>(std::floor(t0 * blocksPerSecond));
        int64_t last = static_cast<int64_t>(std::ceil(t1 * blocksPerSecond));
        first = std::clamp<int64_t>(first, 0, blocks);
        // A column gets at least one block, however far the view is zoomed in. Past the end both
        // limits clamp to blocks, the range is empty and the column stays silent.
        last = std::clamp<int64_t>(std::max(last, first + 1), 0, blocks);
        if (first < last) {
            out[static_cast<size_t>(c)] = Span(first, last);
        }
    }
    return out;
}
