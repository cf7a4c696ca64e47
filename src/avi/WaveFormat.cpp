#include "avi/WaveFormat.h"

#include "avi/WinTypes.h"

WAVEFORMATEX PcmWaveFormat(uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = 16;
    w.nBlockAlign = static_cast<uint16_t>(channels * 2);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return w;
}

void WriteWaveFormatEx(const WAVEFORMATEX& w, uint8_t* p) {
    PutLE16(p, w.wFormatTag);
    PutLE16(p + 2, w.nChannels);
    PutLE32(p + 4, w.nSamplesPerSec);
    PutLE32(p + 8, w.nAvgBytesPerSec);
    PutLE16(p + 12, w.nBlockAlign);
    PutLE16(p + 14, w.wBitsPerSample);
    PutLE16(p + 16, w.cbSize);
}
