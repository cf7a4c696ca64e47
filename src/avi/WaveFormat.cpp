/*
 * Derives a 16-bit PCM description from rate and channel count, and stores descriptions at fixed
 * byte offsets, whatever padding the compiler gives the structure.
 */
#include "avi/WaveFormat.h"

#include "common/ByteOrder.h"
#include "common/WinTypes.h"

WAVEFORMATEX PcmWaveFormat(uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = 16;
    // Two bytes a channel: stereo gives 4, so 44100 Hz makes 176400 bytes a second.
    w.nBlockAlign = static_cast<uint16_t>(channels * 2);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return w;
}

void WriteWaveFormatEx(const WAVEFORMATEX& w, uint8_t* p) {
    PutLe16(p, w.wFormatTag);
    PutLe16(p + 2, w.nChannels);
    PutLe32(p + 4, w.nSamplesPerSec);
    PutLe32(p + 8, w.nAvgBytesPerSec);
    PutLe16(p + 12, w.nBlockAlign);
    PutLe16(p + 14, w.wBitsPerSample);
    // Stays 0 for PcmWaveFormat's result, which keeps the default.
    PutLe16(p + 16, w.cbSize);
}
