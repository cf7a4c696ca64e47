// Where the player reads the time. The program uses the steady system clock; tests use a manual
// clock that they move themselves, so playback is checked frame by frame without waiting.
#pragma once

#include <cstdint>

class TPlayerClock {
public:
    virtual ~TPlayerClock() = default;
    // Microseconds since a fixed start; never goes back.
    virtual int64_t Now() = 0;
    // Returns once Now() has reached Time; at once when it already has.
    virtual void SleepUntil(int64_t Time) = 0;
};

// The steady clock of the system.
class TSystemClock : public TPlayerClock {
public:
    int64_t Now() override;
    void SleepUntil(int64_t Time) override;
};

// The process's one system clock, for players that are given no other.
TPlayerClock& SystemClock();

// A clock that moves only when told to; SleepUntil moves it to the time asked for.
class TManualClock : public TPlayerClock {
public:
    int64_t Now() override { return now_; }
    void SleepUntil(int64_t Time) override;
    void Set(int64_t Time);
    void Advance(int64_t Microseconds) { Set(now_ + Microseconds); }

private:
    int64_t now_ = 0;
};
