// TPlaySound: the soundtrack heard in the window, played through a sound output between two
// frame positions: for Play Frames from the entry played first to the end of the list and then
// round again from the start, each round cut at the list's end as the frames are; for Scrub
// Sound one frame's stretch, once. The output's samples are laid so that the n-th period of the
// play begins at sample SampleAtPosition(n), so a clock made of them keeps the frames in step
// over any number of rounds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/MovieSound.h"

class TSoundOutput;

class TPlaySound {
public:
    // Opens Track's file, positions counted at Fps; raises ESoundError when it cannot be read.
    // Output: not owned, used only between Play and Stop.
    TPlaySound(TSoundOutput& Output, const TSoundTrack& Track, int Fps);
    ~TPlaySound();
    TPlaySound(const TPlaySound&) = delete;
    TPlaySound& operator=(const TPlaySound&) = delete;

    // Ends what played before, then plays the sound under positions From..To (To not included);
    // with Round, then that under 0..To, again and again. false when the output has no device:
    // then nothing plays.
    bool Play(int64_t From, int64_t To, bool Round);
    // Ends the sound at once.
    void Stop();
    // Writes what the output takes, up to half a second ahead of what it has played. Called
    // often while playing (a timer), and whenever the caller looks at the clock.
    void Feed();

    bool Playing() const { return playing_; }
    // Everything of a play without Round written.
    bool Written() const { return done_; }
    int Rate() const { return rate_; } // of the output, once a Play started it
    int Fps() const { return fps_; }
    const TSoundTrack& Track() const { return track_; }

private:
    // Moves the reading to the movie's sample Sample (counted from position 0): on by reading,
    // back by opening the file again.
    void Seek(int64_t Sample);
    // Count samples of the sound from where reading stands into out; silence past its end.
    void ReadSound(float* Out, int Count);
    void NextRound();

    TSoundOutput& output_;
    TSoundTrack track_;
    int fps_;
    TSoundTrack inner_;    // what sound_ reads: the track without a later start
    int64_t position_ = 0; // the sound's sample reading stands at; below 0 before it starts
    std::unique_ptr<TMovieSound> sound_; // nullptr once it failed to read: silence
    bool converted_ = false;
    int rate_ = 0;
    int channels_ = 0;
    bool playing_ = false;
    bool done_ = false;
    bool round_ = false;
    int64_t to_ = 0;
    int64_t periods_ = 0;        // periods of the play before the current stretch
    int64_t written_ = 0;        // samples written since Play
    int64_t end_ = 0;            // the sample the current stretch ends at, counted as written_ is
    std::vector<float> pending_; // read, not yet taken by the output
};
