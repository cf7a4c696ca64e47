/*
 * Supplies a real clock, shared by the whole process and made at its first use, and a manual one
 * whose time moves forward only through calls.
 */
#include "player/PlayerClock.h"

#include <chrono>
#include <thread>

int64_t TSystemClock::Now() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSystemClock::SleepUntil(int64_t Time) {
    // sleep_for takes a length, so the target time is first turned into what remains.
    const int64_t wait = Time - Now();
    if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
}

TPlayerClock& SystemClock() {
    static TSystemClock clock;
    return clock;
}

void TManualClock::SleepUntil(int64_t Time) {
    if (Time > now_) {
        now_ = Time;
    }
}

void TManualClock::Set(int64_t Time) {
    // Like any clock, it never goes back.
    if (Time > now_) {
        now_ = Time;
    }
}
