// A sound's waveform as a window draws it: the file is read once into the lowest and highest
// sample of each short block (all channels together), with coarser levels of four blocks each
// above, so that the peaks of any range at any zoom come from a few blocks per pixel column.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TPeak {
    float Min = 0; // -1..1 at full scale
    float Max = 0;
    bool operator==(const TPeak&) const = default;
};

class TSoundPeaks {
public:
    // Reads the whole of fileName (ESoundError when it cannot be read). When *stop turns true
    // the read ends early with what it has, for a caller that no longer wants it.
    static TSoundPeaks Read(const std::string& fileName, const std::atomic<bool>* stop = nullptr);

    int Rate() const { return rate_; }
    int64_t Samples() const { return samples_; }
    double Seconds() const { return rate_ > 0 ? static_cast<double>(samples_) / rate_ : 0; }
    // The samples each peak of the finest level covers.
    int BlockSamples() const { return block_; }

    // The peaks of columns pixel columns side by side, the first starting at second from and
    // the last ending at second to; a column before the sound's start or past its end is
    // silent (0, 0).
    std::vector<TPeak> Columns(double from, double to, int columns) const;
    // The peak of samples first .. end - 1 (the blocks holding them); silent outside the sound.
    TPeak Samples(int64_t first, int64_t end) const;

private:
    // The peak over blocks first .. last - 1 of the finest level.
    TPeak Span(int64_t first, int64_t last) const;

    int rate_ = 0;
    int64_t samples_ = 0;
    int block_ = 1;
    std::vector<std::vector<TPeak>> levels_; // [0] finest; each next one merges four
};
