// The waveform's data for a 10-minute stereo sound at 48 kHz: the one read that summarises the
// file (BM_ReadTenMinutes), then the peaks of 1920 pixel columns over the whole sound, a minute,
// a second and 10 ms (BM_Columns/<milliseconds>), which a window draws on every zoom and scroll.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/ByteOrder.h"
#include "sound/SoundPeaks.h"

namespace {

constexpr int Rate = 48000;
constexpr int Seconds = 600;

// A 16-bit stereo WAV of a tone whose loudness swells and fades, in the temporary folder.
const std::string& TenMinutes() {
    static const std::string path = [] {
        std::string p =
            std::string(P_tmpdir) + "/fw-bench-sound-" + std::to_string(getpid()) + ".wav";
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
    }();
    return path;
}

void BM_ReadTenMinutes(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(TSoundPeaks::Read(TenMinutes()));
    }
}
BENCHMARK(BM_ReadTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Columns(benchmark::State& state) {
    static const TSoundPeaks peaks = TSoundPeaks::Read(TenMinutes());
    const double span = static_cast<double>(state.range(0)) / 1000;
    double from = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(peaks.Columns(from, from + span, 1920));
        from = std::fmod(from + 13.7, Seconds - span + 1e-9); // a different stretch each time
    }
}
BENCHMARK(BM_Columns)
    ->Arg(Seconds * 1000)
    ->Arg(60000)
    ->Arg(1000)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(TenMinutes().c_str());
    return 0;
}
