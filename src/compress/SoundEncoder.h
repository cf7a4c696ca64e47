// The soundtrack of a movie in a container libavformat writes: AAC (FFmpeg's own encoder) in
// MP4 and QuickTime, Opus in Matroska and WebM. The sound is encoded from the movie's first
// sample as the frames advance; each frame of sound carries its time in samples from the
// movie's start, so the encoder's priming (which it gives the packets as negative times, for the
// container's edit list or codec delay) cancels out.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sound/MovieSound.h"

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

class TSoundEncoder {
public:
    // Takes each packet (its times in 1/rate seconds, rate the encoder's); false: it failed.
    using TWrite = std::function<bool(AVPacket* packet)>;

    explicit TSoundEncoder(std::unique_ptr<TMovieSound> sound) : sound_(std::move(sound)) {}
    ~TSoundEncoder();
    TSoundEncoder(const TSoundEncoder&) = delete;
    TSoundEncoder& operator=(const TSoundEncoder&) = delete;

    // Opens the encoder the container (libavformat's name) takes the sound in; false with the
    // reason. globalHeader: the container keeps the codec's set-up in its header.
    bool Open(const std::string& muxer, bool globalHeader, std::string& reason);
    int ParametersTo(AVCodecParameters* parameters) const;
    int Rate() const;
    // The samples of priming before the sound's first (the encoder's initial padding).
    int Delay() const;
    TMovieSound& Sound() { return *sound_; }

    // Encodes the sound up to the time the frame at position starts (or the sound's end).
    bool EncodeTo(int64_t position, const TWrite& write);
    // Encodes to the movie's end and drains the encoder.
    bool Finish(int64_t end, const TWrite& write);
    // Why the sound ended before its end (it could not be read further), once; else empty.
    std::string TakeFault() { return std::exchange(fault_, {}); }

private:
    // Encodes up to the movie's sample until; whole frames only unless last (the end).
    bool Encode(int64_t until, bool last, const TWrite& write);
    bool Send(AVFrame* frame, const TWrite& write);

    std::unique_ptr<TMovieSound> sound_;
    AVCodecContext* encoder_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<float> samples_;
    int64_t next_ = 0; // the movie's sample the next frame of sound starts at
    bool done_ = false;
    std::string fault_;
};
