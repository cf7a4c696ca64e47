// The soundtrack under a movie's frames, as the movie writers read it: the sound's file, where
// it starts against the frames and how loud it is, given as samples counted from the movie's
// first frame. A frame at position p starts at p / fps seconds; the sound sample that plays then
// is the one at that time after the offset, to the nearest sample.
#pragma once

#include <cstdint>
#include <string>

#include "sound/SoundFile.h"

struct TSoundTrack {
    std::string File; // empty: no sound
    // In frame periods: the sound starts under the frame at this position; below 0 the movie
    // starts this many periods into the sound.
    int64_t Offset = 0;
    double Gain = 1; // a factor on every sample
    bool On = true;  // off: kept in the project, left out of the movie
    bool Used() const { return On && !File.empty(); }
    bool operator==(const TSoundTrack&) const = default;
};

class TMovieSound {
public:
    // Opens the track's file; raises ESoundError when it cannot be read.
    TMovieSound(const TSoundTrack& track, int32_t fps);

    const std::string& FileName() const { return file_.FileName(); }
    int Rate() const { return file_.Rate(); } // as stored
    int Channels() const { return file_.Channels(); }
    // The position the sound ends at (its last sample's period included), offset counted.
    // When the file does not say how long it lasts, the sound is decoded through once (by a
    // reader of its own) to find out; below 0 when even that cannot be done.
    int64_t EndPosition() const;

    // What Read gives: rate samples per second in channels channels. Once, before Read.
    void Convert(int rate, int channels);
    int ConvertedRate() const { return rate_; }
    int ConvertedChannels() const { return channels_; }
    // The sample (at the converted rate) that plays when the frame at position starts.
    int64_t SampleAt(int64_t position) const;
    // Up to count samples from where the last Read ended, the first being the movie's first:
    // silence before the sound starts. Fewer only when the sound has ended (0 from then on).
    int Read(float* out, int count);
    // Passes over count samples as Read would give them (a long stretch of the file is sought
    // over, not decoded); gives how many, fewer only when the sound has ended.
    int64_t Skip(int64_t count);
    // Samples Read and Skip gave so far.
    int64_t Given() const { return given_; }
    bool Ended() const { return ended_; }

private:
    TSoundFile file_;
    int32_t fps_;
    int64_t offset_;
    double gain_;
    int rate_ = 0;
    int channels_ = 0;
    int64_t silence_ = 0; // samples of silence still to give before the sound
    int64_t given_ = 0;
    bool ended_ = false;
    mutable double seconds_ = -1; // how long the sound lasts, once known
};

// The sample at position in periods of 1/fps, at rate samples a second, to the nearest.
int64_t SampleAtPosition(int64_t position, int32_t fps, int rate);
