// The benchmarks' long sound: a 16-bit stereo WAV at 48 kHz of a tone whose loudness swells and
// fades, ten minutes long, written once into the temporary folder.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/ByteOrder.h"

inline constexpr int TenMinutesRate = 48000;
inline constexpr int TenMinutesSeconds = 600;

inline std::string WriteTenMinutesWav() {
    constexpr int Rate = TenMinutesRate;
    constexpr int Seconds = TenMinutesSeconds;
    std::string p = std::string(P_tmpdir) + "/fw-bench-sound-" + std::to_string(getpid()) + ".wav";
    std::FILE* f = std::fopen(p.c_str(), "wb");
    const uint32_t data = uint32_t{Rate} * Seconds * 4;
    const auto put = [&](uint32_t v, int bytes) {
        uint8_t b[4];
        PutLe32(b, v);
        std::fwrite(b, 1, static_cast<size_t>(bytes), f);
    };
    std::fputs("RIFF", f);
    put(36 + data, 4);
    std::fputs("WAVEfmt ", f);
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(Rate, 4);
    put(Rate * 4, 4);
    put(4, 2);
    put(16, 2);
    std::fputs("data", f);
    put(data, 4);
    for (int64_t i = 0; i < int64_t{Rate} * Seconds; ++i) {
        const double level = std::fabs(std::sin(static_cast<double>(i) / Rate / 7));
        const auto v = static_cast<int16_t>(level * 30000 * std::sin(i * 0.0571));
        put(static_cast<uint16_t>(v), 2);
        put(static_cast<uint16_t>(v), 2);
    }
    std::fclose(f);
    return p;
}
