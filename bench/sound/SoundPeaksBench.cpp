// The waveform's data for a 10-minute stereo sound at 48 kHz: the one read that summarises the
// file (BM_ReadTenMinutes), then the peaks of 1920 pixel columns over the whole sound, a minute,
// a second and 10 ms (BM_Columns/<milliseconds>), which a window draws on every zoom and scroll.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "TenMinutesWav.h"
#include "sound/SoundPeaks.h"

namespace {

constexpr int Seconds = TenMinutesSeconds;

const std::string& TenMinutes() {
    static const std::string path = WriteTenMinutesWav();
    return path;
}

void BM_ReadTenMinutes(benchmark::State& state) {
    const std::string& file = TenMinutes(); // written before the clock starts
    for (auto _ : state) {
        benchmark::DoNotOptimize(TSoundPeaks::Read(file));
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
