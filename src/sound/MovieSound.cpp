/*
 * Lays a sound file along a movie's frame positions as one run of samples, silence first where the
 * sound starts late. Convert turns the offset into silence to count down or a stretch of the file
 * to pass over; Read and Skip then draw on the same counters, so their calls can be mixed.
 */
#include "sound/MovieSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int64_t SampleAtPosition(int64_t position, int32_t fps, int rate) {
    // 128 bits: the longest list of the longest holds at 768 kHz passes 64.
    const __int128 twice = static_cast<__int128>(position) * rate * 2;
    // Adding half the divisor rounds to nearest: position 1 at 3 fps and 8000 Hz gives 16003 / 6 =
    // 2667. Division truncates towards zero, so negatives are mirrored.
    const __int128 f = fps;
    const __int128 rounded = twice >= 0 ? (twice + f) / (2 * f) : -((-twice + f) / (2 * f));
    return static_cast<int64_t>(rounded);
}

TMovieSound::TMovieSound(const TSoundTrack& track, int32_t fps)
    : file_(track.File), fps_(std::max(fps, 1)), offset_(track.Offset), gain_(track.Gain) {}

int64_t TMovieSound::EndPosition() const {
    if (seconds_ < 0) {
        seconds_ = file_.Seconds();
    }
    if (seconds_ < 0) {
        // The file does not say: a second reader decodes it through, once.
        try {
            TSoundFile whole(file_.FileName());
            seconds_ = whole.DecodeToEnd();
        } catch (const ESoundError&) {
            // seconds_ stays negative, so the next call tries again.
            return -1;
        }
    }
    // A part period counts whole; the tiny subtraction keeps floating-point error from adding one.
    return offset_ + static_cast<int64_t>(std::ceil(seconds_ * fps_ - 1e-9));
}

void TMovieSound::Convert(int rate, int channels) {
    rate_ = rate;
    channels_ = channels;
    // Must precede the Skip below, which counts converted samples.
    file_.Convert(rate, channels, gain_);
    if (offset_ > 0) {
        silence_ = SampleAtPosition(offset_, fps_, rate);
    } else if (offset_ < 0) {
        (void)file_.Skip(SampleAtPosition(-offset_, fps_, rate));
    }
}

int64_t TMovieSound::SampleAt(int64_t position) const {
    return SampleAtPosition(position, fps_, rate_);
}

int TMovieSound::Read(float* out, int count) {
    int n = 0;
    if (silence_ > 0) {
        n = static_cast<int>(std::min<int64_t>(silence_, count));
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(n) * channels_);
        silence_ -= n;
    }
    if (n < count && !ended_) {
        const int got = file_.Read(out + static_cast<size_t>(n) * channels_, count - n);
        // A short read marks the end, and the file is not asked again.
        ended_ = got < count - n;
        n += got;
    }
    given_ += n;
    return n;
}

int64_t TMovieSound::Skip(int64_t count) {
    int64_t n = 0;
    if (silence_ > 0 && count > 0) {
        n = std::min(silence_, count);
        silence_ -= n;
    }
    if (n < count && !ended_) {
        const int64_t got = file_.Skip(count - n);
        ended_ = got < count - n;
        n += got;
    }
    given_ += n;
    return n;
}
