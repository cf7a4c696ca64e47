// The clock of a play with sound: the time of the samples a sound output has played, so what is
// shown follows what is heard and never drifts from it. Where there is no sound to follow (none
// started, the device failed, or its clock stood still for a second while time went on) it runs
// on the fallback clock from where it stood.
#pragma once

#include <cstdint>

#include "player/PlayerClock.h"

class TSoundOutput;

class TSoundClock : public TPlayerClock {
public:
    // Fallback: not owned; it times a play without sound and notices a stalled device.
    explicit TSoundClock(TPlayerClock& Fallback);

    // Follows Output (not owned; nullptr: none) playing at Rate samples a second from now on:
    // the time goes on from where it stands, by what Output plays from its current Played.
    void Follow(const TSoundOutput* Output, int Rate);
    // Whether the time is the sound's (false once it gave up on it, or before Follow).
    bool Following() const { return output_ != nullptr; }

    int64_t Now() override;
    void SleepUntil(int64_t Time) override;

private:
    void Leave(); // goes on by the fallback clock from the time as it stands

    TPlayerClock& fallback_;
    const TSoundOutput* output_ = nullptr;
    int rate_ = 1;
    int64_t now_ = 0;          // the time as last read: it never goes back
    int64_t base_ = 0;         // the time when following began (sound) or was left (fallback)
    int64_t baseSample_ = 0;   // Played when following began
    int64_t fallbackBase_ = 0; // the fallback's time when base_ was taken
    int64_t lastPlayed_ = -1;  // Played as last seen, and when (fallback time) it last moved
    int64_t movedAt_ = 0;
};
