// The sound of a movie opened for playback: the file's first sound stream, read with the sound
// reader (TSoundFile) and handed out against the movie's own time, so that sample k plays k /
// Rate() seconds after the video's first position whatever the sound's own start in the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TSoundFile;

class TMovieAudio {
public:
    // The most channels handed out: a sound of more is mixed down for the speakers.
    static constexpr int MostChannels = 2;

    // Opens the sound of FileName, whose video starts at VideoStart seconds on the file's clock.
    // Raises ESoundError when the file holds no sound that can be read.
    TMovieAudio(const std::string& FileName, double VideoStart);
    ~TMovieAudio();
    TMovieAudio(const TMovieAudio&) = delete;
    TMovieAudio& operator=(const TMovieAudio&) = delete;

    int Rate() const { return rate_; } // the file's own
    int Channels() const { return channels_; }

    // Read goes on from Sample (counted from the video's start); going back reopens the file.
    // False when the sound cannot be read there (it has ended, or failed).
    bool Seek(int64_t Sample);
    // Up to Count samples (Count x Channels() floats) from where the last Read or Seek ended:
    // silence before the sound begins. Fewer only once the sound has ended, or when the file
    // cannot be decoded further (Failed() then says so).
    int Read(float* Out, int Count);
    // The sample Read gives next.
    int64_t Sample() const { return sample_; }
    bool Ended() const { return ended_; }
    bool Failed() const { return failed_; }

private:
    void Reopen();

    std::string fileName_;
    double videoStart_;
    std::unique_ptr<TSoundFile> file_;
    int rate_ = 0;
    int channels_ = 0;
    int64_t lead_ = 0;   // samples of silence between the video's start and the sound's
    int64_t sample_ = 0; // the next one Read gives
    int64_t read_ = 0;   // samples of the file read or passed over
    bool ended_ = false;
    bool failed_ = false;
};
