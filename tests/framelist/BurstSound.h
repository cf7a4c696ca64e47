// A soundtrack for the timeline's sound row: silence, with a loud burst over periods
// From .. To - 1 at Rate frames a second, written as a WAV at 48 kHz (whole blocks of the
// waveform's peaks in every period at 10 frames a second).
#pragma once

#include <string>

#include "support/SoundFiles.h"

inline constexpr int BurstRate = 48000;
inline constexpr float BurstLevel = 0.8f;

inline void WriteBurst(const std::string& path, int64_t periods, int64_t From, int64_t To,
                       int Rate = 10) {
    const int64_t perPeriod = BurstRate / Rate;
    TSoundData s = ClickTrack(BurstRate, 2, static_cast<double>(periods) / Rate, {});
    for (int64_t i = From * perPeriod; i < To * perPeriod; ++i) {
        s.samples[static_cast<size_t>(i) * 2] = i % 2 ? BurstLevel : -BurstLevel;
    }
    WriteWav(path, s);
}
