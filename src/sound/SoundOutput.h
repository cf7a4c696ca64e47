// Where a play's sound goes: the computer's audio device (QtSoundOutput, on the Qt side), or in
// tests a sink that records what it was given. The writer pushes samples as the output has room
// for them; the samples the output has played are the play's clock, so what is shown follows
// what is heard.
#pragma once

#include <cstdint>

class TSoundOutput {
public:
    virtual ~TSoundOutput() = default;

    // Opens the output for Rate samples a second (each Channels floats, interleaved, -1..1),
    // ending what it played before; Played counts from 0 again. false when there is no device
    // to play on: then nothing is heard, Played stays 0 and Write takes nothing.
    virtual bool Start(int Rate, int Channels) = 0;
    // Ends the sound at once; what was written and not yet heard is dropped.
    virtual void Stop() = 0;
    // Started and not stopped since.
    virtual bool Running() const = 0;

    // Samples Write takes now without waiting.
    virtual int Room() const = 0;
    // Queues up to Count samples (Count x Channels floats); returns how many it took, fewer
    // when it has no room for more.
    virtual int Write(const float* Samples, int Count) = 0;
    // Samples heard since Start: the audio clock. Never goes back; stands still while nothing
    // is queued.
    virtual int64_t Played() const = 0;
    // The device stopped working while running: Played will not move again.
    virtual bool Failed() const = 0;
};
