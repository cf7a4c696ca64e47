// The sound format block of an AVI sound stream's strf: WAVEFORMATEX with the platform's names
// and widths, written field by field in little-endian order.
#pragma once

#include <cstdint>

struct WAVEFORMATEX {
    uint16_t wFormatTag = 0; // WAVE_FORMAT_PCM
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0; // bytes of one sample of every channel
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0; // bytes of format-specific data after the structure
};

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t WaveFormatExBytes = 18;

// 16-bit PCM of that rate and channel count.
WAVEFORMATEX PcmWaveFormat(uint32_t rate, uint16_t channels);
// The structure in its file form (WaveFormatExBytes at p).
void WriteWaveFormatEx(const WAVEFORMATEX& w, uint8_t* p);
